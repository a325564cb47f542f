#include "analysis/preview.h"

#include "model/optionitems.h"
#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qm::analysis {
namespace {

std::uint8_t* pixel(Picture& p, int x, int y) {
  return p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
}
const std::uint8_t* pixel(const Picture& p, int x, int y) {
  return p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
}

Picture blank(int width, int height) {
  Picture p;
  p.width = std::max(width, 1);
  p.height = std::max(height, 1);
  p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0);
  return p;
}

// The part of `source` from (`x`, `y`), `width` x `height`.
Picture crop(const Picture& source, int x, int y, int width, int height) {
  Picture p = blank(width, height);
  for (int row = 0; row < p.height; ++row) {
    std::copy_n(pixel(source, x, y + row), static_cast<std::size_t>(p.width) * 3, pixel(p, 0, row));
  }
  return p;
}

// `source` scaled to `width` x `height` (nearest pixel: the preview shows the geometry).
Picture scaled(const Picture& source, int width, int height) {
  Picture p = blank(width, height);
  for (int y = 0; y < p.height; ++y) {
    const int sy = std::min(source.height - 1, y * source.height / p.height);
    for (int x = 0; x < p.width; ++x) {
      const int sx = std::min(source.width - 1, x * source.width / p.width);
      std::copy_n(pixel(source, sx, sy), 3, pixel(p, x, y));
    }
  }
  return p;
}

Picture mirrored(const Picture& source, bool horizontal, bool vertical) {
  Picture p = blank(source.width, source.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int sx = horizontal ? p.width - 1 - x : x;
      const int sy = vertical ? p.height - 1 - y : y;
      std::copy_n(pixel(source, sx, sy), 3, pixel(p, x, y));
    }
  }
  return p;
}

void paste(Picture& target, const Picture& source, int x, int y) {
  for (int row = 0; row < source.height; ++row) {
    std::copy_n(pixel(source, 0, row), static_cast<std::size_t>(source.width) * 3,
                pixel(target, x, y + row));
  }
}

// A view as the output holds it: its squeeze undone, the output's squeeze and its mirrors.
Picture outputView(const ConversionOptions& o, const Picture& view, bool left) {
  int width = view.width * (o.CheckBox_Input_HW ? 2 : 1);
  int height = view.height * (o.CheckBox_Input_HH ? 2 : 1);
  width /= o.CheckBox_Output_HW ? 2 : 1;
  height /= o.CheckBox_Output_HH ? 2 : 1;
  const Picture sized = scaled(view, width, height);
  return left ? mirrored(sized, o.CheckBox_HML, o.CheckBox_VML)
              : mirrored(sized, o.CheckBox_HMR, o.CheckBox_VMR);
}

int luma(const std::uint8_t* rgb) {
  return (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000;
}

} // namespace

PreviewFrames previewFrames(long long outputFrame, int offsetFrames) {
  const long long offset = offsetFrames;
  return {outputFrame + std::max(0LL, -offset), outputFrame + std::max(0LL, offset)};
}

long long previewOutputFrames(long long leftFrames, long long rightFrames, int offsetFrames) {
  const long long cut = std::llabs(static_cast<long long>(offsetFrames));
  return std::max(0LL, std::min(leftFrames, rightFrames) - cut);
}

PreviewViews readPreviewViews(const ConversionOptions& options, const PreviewPair& pair,
                              long long outputFrame, int offsetFrames, int maxWidth,
                              int maxHeight) {
  const MediaFacts facts = probeMedia(pair.left);
  if (!facts.hasPictures) {
    throw UserError("\"" + pair.left.path + "\" holds no pictures to preview.");
  }
  const int input = options.RadioGroup_Input_Format;
  const bool separate = input == kInputSeparate;
  if (separate && pair.right.path.empty()) {
    throw UserError("\"Separate L and R files\" input needs the right clip too.");
  }
  const MediaFacts rightFacts = separate ? probeMedia(pair.right) : facts;
  // A clip of unknown length counts as long enough for the first frame of the output.
  const long long least = std::llabs(static_cast<long long>(offsetFrames)) + 1;
  const auto frameCount = [least](const MediaFacts& f) {
    return f.duration > 0 && f.frameRate > 0 ? std::llround(f.duration * f.frameRate) : least;
  };
  PreviewViews views;
  views.frameRate = facts.frameRate;
  views.outputFrames = previewOutputFrames(frameCount(facts), frameCount(rightFacts), offsetFrames);
  if (views.outputFrames <= 0) {
    throw UserError("With the offset " + std::to_string(offsetFrames) +
                    " the output has no frame: \"" + pair.left.path + "\" has " +
                    std::to_string(frameCount(facts)) + " frames and \"" +
                    (separate ? pair.right.path : pair.left.path) + "\" " +
                    std::to_string(frameCount(rightFacts)) + ", not more than the offset.");
  }
  views.outputFrame = std::clamp(outputFrame, 0LL, views.outputFrames - 1);
  views.frames = previewFrames(views.outputFrame, offsetFrames);
  // Each frame is read at its own time: the first picture at or after it is that frame.
  const auto timeOf = [](long long frame, const MediaFacts& f) {
    return f.frameRate > 0 ? static_cast<double>(frame) / f.frameRate : 0.0;
  };
  const auto read = [&](const MediaSource& source, double at, int width, int height) {
    auto picture = readPicture(source, std::max(at, 0.0), width, height);
    if (!picture) {
      throw UserError("\"" + source.path + "\" holds no pictures to preview.");
    }
    return std::move(*picture);
  };
  const double leftAt = timeOf(views.frames.left, facts);
  const double rightAt = timeOf(views.frames.right, rightFacts);
  if (separate) {
    views.left = read(pair.left, leftAt, maxWidth, maxHeight);
    views.right = read(pair.right, rightAt, maxWidth, maxHeight);
  } else if (input == kInputSideBySide || input == kInputOverUnder) {
    // One file holds both views: read it twice as large, then cut it in two; with an offset the
    // two views come from two frames of it.
    const bool sideBySide = input == kInputSideBySide;
    const int width = maxWidth * (sideBySide ? 2 : 1);
    const int height = maxHeight * (sideBySide ? 1 : 2);
    const Picture both = read(pair.left, leftAt, width, height);
    const Picture bothRight = offsetFrames == 0 ? both : read(pair.left, rightAt, width, height);
    const int w = sideBySide ? both.width / 2 : both.width;
    const int h = sideBySide ? both.height : both.height / 2;
    views.left = crop(both, 0, 0, w, h);
    views.right = crop(bothRight, sideBySide ? w : 0, sideBySide ? 0 : h, w, h);
  } else {
    views.left = read(pair.left, leftAt, maxWidth, maxHeight);
    views.right = offsetFrames == 0 ? views.left : read(pair.left, rightAt, maxWidth, maxHeight);
  }
  return views;
}

Picture composePreview(const ConversionOptions& o, const PreviewViews& views, PreviewView view) {
  Picture left = outputView(o, views.left, true);
  Picture right = outputView(o, views.right, false);
  if (view != PreviewView::Output) {
    right = scaled(right, left.width, left.height);
    Picture p = blank(left.width, left.height);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* l = pixel(left, x, y);
        const std::uint8_t* r = pixel(right, x, y);
        std::uint8_t* out = pixel(p, x, y);
        if (view == PreviewView::Anaglyph) {
          out[0] = static_cast<std::uint8_t>(luma(l));
          out[1] = out[2] = static_cast<std::uint8_t>(luma(r));
        } else {
          out[0] = out[1] = out[2] = static_cast<std::uint8_t>(std::abs(luma(l) - luma(r)));
        }
      }
    }
    return p;
  }
  if (o.CheckBox_Reverse_LR) {
    std::swap(left, right);
  }
  switch (o.RadioGroup_Output_Format) {
  case kOutputSideBySide: {
    Picture p = blank(left.width + right.width, std::max(left.height, right.height));
    paste(p, left, 0, 0);
    paste(p, right, left.width, 0);
    return p;
  }
  case kOutputOverUnder: {
    Picture p = blank(std::max(left.width, right.width), left.height + right.height);
    paste(p, left, 0, 0);
    paste(p, right, 0, left.height);
    return p;
  }
  case kOutputMono:
    return left;
  default: {
    // Two files: shown beside each other with a gap between them.
    const int gap = std::max(4, left.width / 40);
    Picture p = blank(left.width + gap + right.width, std::max(left.height, right.height));
    std::fill(p.rgb.begin(), p.rgb.end(), std::uint8_t{128});
    paste(p, left, 0, 0);
    paste(p, right, left.width + gap, 0);
    return p;
  }
  }
}

const char* previewLimits() {
  return "Not shown: colour match, frame blending and time-lapse, stabilisation, deinterlacing and "
         "field handling, the final resize and the frame-rate change.";
}

} // namespace qm::analysis
