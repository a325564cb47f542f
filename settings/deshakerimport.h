#pragma once

#include "model/conversionoptions.h"
#include "platform/dialogs.h"
#include "platform/hostfiles.h"

#include <string>

namespace qm {

// "Deshaker vcf settings": shows OpenDialog_Deshaker_vcf through `dialogs` and cuts the Deshaker
// settings string (the line after the first line adding the "Deshaker v3.0" filter) of the chosen
// .vcf file into DeshakePart1a, DeshakePart1b and DeshakePart2 of `options`. Returns true when
// they were replaced; false on cancel or when the file adds no such filter. A file that cannot be
// read, or whose settings line is malformed, throws UserError and the three parts keep their
// values.
bool importDeshakerSettings(FileDialogs& dialogs, const HostFiles& files,
                            ConversionOptions& options);

} // namespace qm
