#pragma once

#include "analysis/offsetfinder.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Searches the offset between two clips, reporting through the search's progress.
using OffsetSearcher = std::function<qm::analysis::OffsetFinding(
    const qm::analysis::MediaSource& left, const qm::analysis::MediaSource& right,
    const qm::analysis::OffsetSearch& search)>;

// The searcher that reads the clips (qm::analysis::findOffset).
OffsetSearcher clipOffsetSearcher();

// Runs `searcher` on `left` and `right` on a thread of its own while a progress dialog
// ("OffsetProgress") over `parent` shows how far it got and offers to cancel; the window stays
// painted meanwhile. Returns nothing when the user cancelled; throws what the search throws.
std::optional<qm::analysis::OffsetFinding>
searchWithProgress(QWidget* parent, const OffsetSearcher& searcher,
                   const qm::analysis::MediaSource& left, const qm::analysis::MediaSource& right);
