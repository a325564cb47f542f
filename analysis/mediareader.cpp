#include "analysis/mediareader.h"

#include "platform/error.h"
#include "platform/hostfiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qm::analysis {
namespace {

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatClose {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecFree {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct ResamplerFree {
  void operator()(SwrContext* p) const { swr_free(&p); }
};
struct ScalerFree {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

double seconds(std::int64_t ts, AVRational base) {
  return static_cast<double>(ts) * av_q2d(base);
}

// The frame rate `rate` as the rational FFmpeg's options take, "num/den".
std::string rationalText(double rate) {
  const AVRational q = av_d2q(rate, 1000000);
  return std::to_string(q.num) + "/" + std::to_string(q.den);
}

// The largest picture that is decoded: 8192 x 8192 pixels (8K side by side fits). A header that
// claims more is refused before a decoder allocates anything for it.
constexpr long long kMaxPixels = 8192LL * 8192LL;
// The most one buffer of FFmpeg's libraries may take (a 16-bit RGBA picture of kMaxPixels is
// half of it).
constexpr std::size_t kMaxAllocation = std::size_t{1} << 30;

// Every name is opened as a file of the disk: FFmpeg reads a name such as "12:30 beach.mp4" or
// "pipe:0" as a URL of a protocol unless its protocol is named.
constexpr const char* kFileProtocol = "file:";

// One opened file, or picture sequence, with at most one decoder open.
class MediaFile {
public:
  explicit MediaFile(const MediaSource& source) : m_path(source.path), m_sequence(source.sequence) {
    static std::once_flag setUp;
    std::call_once(setUp, [] {
      // What goes wrong reaches the user as an error of ours; the libraries' own notes would
      // only clutter the terminal.
      av_log_set_level(AV_LOG_QUIET);
      // No buffer of a decoder or reader may take more than this, whatever a header claims.
      av_max_alloc(kMaxAllocation);
    });
    const AVInputFormat* format = nullptr;
    AVDictionary* options = nullptr;
    // Nested protocols (a playlist naming URLs, a concat list) reach files only.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (m_sequence) {
      checkSequence();
      // FFmpeg's image2 reads the printf-style pattern as ImageSource does, one decoder for the
      // whole sequence, and seeks by picture number. It starts at `first` exactly (no later
      // picture stands in for a missing one) and stamps the pictures at the sequence's rate;
      // it knows no last number, so the reads stop there themselves.
      format = av_find_input_format("image2");
      av_dict_set(&options, "pattern_type", "sequence", 0);
      av_dict_set_int(&options, "start_number", m_sequence->first, 0);
      av_dict_set_int(&options, "start_number_range", 1, 0);
      av_dict_set(&options, "framerate", rationalText(m_sequence->frameRate).c_str(), 0);
      m_next = m_sequence->first;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
      av_dict_free(&options);
      throw std::bad_alloc();
    }
    // Every file the reader opens, the clip and each picture of a sequence, is looked at first.
    m_defaultOpen = raw->io_open;
    raw->io_open = &MediaFile::openChecked;
    raw->opaque = this;
    const std::string url = kFileProtocol + m_path;
    // On failure the context is freed.
    int rc = avformat_open_input(&raw, url.c_str(), format, &options);
    av_dict_free(&options);
    if (rc < 0) {
      fail("cannot be opened", rc);
    }
    m_format.reset(raw);
    findStreams();
    m_video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A cover picture is no picture stream.
    if (m_video >= 0 && (raw->streams[m_video]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
      m_video = -1;
    }
    if (m_video >= 0) {
      checkPictureSize(raw->streams[m_video]->codecpar->width,
                       raw->streams[m_video]->codecpar->height);
    }
    m_audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  }

  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  [[noreturn]] void fail(const std::string& what, int code) const {
    // A file the reader was not let open (a pipe, a device, a folder) says why in the words of
    // every other reader of ours.
    if (!m_refused.empty()) {
      throw UserError(m_refused);
    }
    throw UserError(shownName() + " " + what + ": " + errorText(code));
  }

  // The clip as the user named it; a sequence with its first and last picture.
  std::string shownName() const {
    return m_sequence ? "\"" + m_path + "\" (pictures " + std::to_string(m_sequence->first) +
                            " to " + std::to_string(m_sequence->last) + ")"
                      : "\"" + m_path + "\"";
  }

  AVFormatContext* format() const { return m_format.get(); }
  AVStream* video() const { return m_video >= 0 ? m_format->streams[m_video] : nullptr; }
  AVStream* audio() const { return m_audio >= 0 ? m_format->streams[m_audio] : nullptr; }

  double frameRate() const {
    if (m_sequence) {
      return m_sequence->frameRate;
    }
    AVStream* s = video();
    if (s == nullptr) {
      return 0;
    }
    // FFmpeg's best guess from the stream's nominal and average rates.
    const AVRational rate = av_guess_frame_rate(m_format.get(), s, nullptr);
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  }

  // The time of the first picture, in seconds; 0 without pictures.
  double videoStart() const {
    const AVStream* s = video();
    return s != nullptr && s->start_time != AV_NOPTS_VALUE ? seconds(s->start_time, s->time_base)
                                                           : 0;
  }

  double duration() const {
    if (m_sequence) {
      return static_cast<double>(pictureCount()) / m_sequence->frameRate;
    }
    return m_format->duration > 0 ? static_cast<double>(m_format->duration) / AV_TIME_BASE : 0;
  }

  // Moves the reading of `stream` to the key frame at or before `at` seconds after its first
  // picture; a file that cannot seek goes on from where it is.
  void seek(const AVStream* stream, double at) {
    auto ts = static_cast<std::int64_t>((videoStart() + at) / av_q2d(stream->time_base));
    if (m_sequence) {
      // image2 stamps each picture with its place in the sequence.
      ts = std::clamp<std::int64_t>(ts, 0, pictureCount() - 1);
    }
    if (av_seek_frame(m_format.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD) >= 0 && m_sequence) {
      m_next = m_sequence->first + ts;
    }
  }

  // Opens the decoder of `stream` and reads only that stream from now on.
  AVCodecContext* openDecoder(AVStream* stream) {
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
      m_format->streams[i]->discard =
          m_format->streams[i] == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
      fail("uses a codec that cannot be decoded here", AVERROR_DECODER_NOT_FOUND);
    }
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec) {
      throw std::bad_alloc();
    }
    int rc = avcodec_parameters_to_context(m_codec.get(), stream->codecpar);
    if (rc >= 0) {
      m_codec->pkt_timebase = stream->time_base;
      m_codec->thread_count = 0;
      // Pictures decoded one frame a thread would hide why one failed: picture files (read by
      // image2 or one of FFmpeg's "<kind>_pipe" readers) decode one at a time (the two clips
      // are read side by side).
      const std::string_view reader = m_format->iformat->name;
      if (m_sequence || reader == "image2" ||
          (reader.size() > 5 && reader.substr(reader.size() - 5) == "_pipe")) {
        m_codec->thread_count = 1;
      }
      m_codec->max_pixels = kMaxPixels;
      rc = avcodec_open2(m_codec.get(), codec, nullptr);
    }
    if (rc < 0) {
      fail("cannot be decoded", rc);
    }
    return m_codec.get();
  }

  // Feeds the open decoder the packets of `stream` and hands every decoded frame to `take`,
  // until the file ends or `take` returns false.
  template <typename Take> void decode(const AVStream* stream, Take&& take) {
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
      throw std::bad_alloc();
    }
    bool more = true;
    const auto drain = [&] {
      while (more) {
        const int rc = avcodec_receive_frame(m_codec.get(), frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
          return;
        }
        if (rc < 0) {
          // A picture of a sequence that cannot be decoded is left out here; its number tells
          // the reader where the next one belongs.
          if (m_sequence) {
            noteDecodeError(rc);
            continue;
          }
          fail("cannot be decoded", rc);
        }
        more = take(*frame);
        av_frame_unref(frame.get());
      }
    };
    while (more) {
      // A sequence ends at its last picture, whatever follows it on the disk.
      if (m_sequence && m_next > m_sequence->last) {
        break;
      }
      const int rc = av_read_frame(m_format.get(), packet.get());
      if (rc == AVERROR_EOF) {
        break;
      }
      if (rc < 0) {
        if (m_sequence) {
          failPicture(m_next, rc);
        }
        fail("cannot be read", rc);
      }
      if (m_sequence) {
        // Each packet is one picture: its stamp is its place from the sequence's first.
        packet->pts = packet->dts = m_next - m_sequence->first;
      }
      ++m_next;
      if (packet->stream_index == stream->index) {
        // A damaged packet is skipped, as players do.
        noteDecodeError(avcodec_send_packet(m_codec.get(), packet.get()));
        ++m_packetsSent;
        drain();
      }
      av_packet_unref(packet.get());
    }
    if (more) {
      (void)avcodec_send_packet(m_codec.get(), nullptr);
      drain();
    }
  }

  // Why the first picture or packet that could not be decoded was not; 0 when none failed.
  int firstDecodeError() const { return m_firstDecodeError; }
  // The packets handed to the decoder so far.
  long long packetsSent() const { return m_packetsSent; }

  // Refuses a clip none of whose pictures could be decoded (`sequence`: more than half of
  // them, from the picture `firstMissing` on).
  [[noreturn]] void failPictures(std::optional<long long> firstMissing, std::size_t missing,
                                 std::size_t of) const {
    const int code = m_firstDecodeError != 0 ? m_firstDecodeError : AVERROR_INVALIDDATA;
    // A decoder refuses a picture above its pixel limit as an invalid argument.
    const std::string limit =
        code == AVERROR(EINVAL) ? " (a picture above 8192 x 8192 pixels is not decoded)" : "";
    if (!firstMissing) {
      fail("holds no picture that can be decoded" + limit, code);
    }
    throw UserError(pictureName(*firstMissing) + " and " + std::to_string(missing - 1) +
                    " more of the first " + std::to_string(of) +
                    " pictures cannot be decoded, too many to find an offset from" + limit + ": " +
                    errorText(code));
  }

  // The picture `number` of the sequence: "\"<its file>\", picture <number> of \"<pattern>\"".
  std::string pictureName(long long number) const {
    char file[4096] = {};
    if (av_get_frame_filename2(file, sizeof file, m_path.c_str(), static_cast<int>(number), 0) <
        0) {
      return "Picture " + std::to_string(number) + " of \"" + m_path + "\"";
    }
    return "\"" + std::string(file) + "\", picture " + std::to_string(number) + " of \"" + m_path +
           "\"";
  }

  // The number of pictures of a sequence.
  long long pictureCount() const { return m_sequence->last - m_sequence->first + 1; }

  // The picture frames of the file, counted up to `atMost`, by reading their packets without
  // decoding them.
  long long countPackets(const AVStream* stream, long long atMost) {
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
      m_format->streams[i]->discard =
          m_format->streams[i] == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const PacketPtr packet(av_packet_alloc());
    if (!packet) {
      throw std::bad_alloc();
    }
    long long count = 0;
    while (count < atMost) {
      const int rc = av_read_frame(m_format.get(), packet.get());
      if (rc == AVERROR_EOF) {
        break;
      }
      if (rc < 0) {
        fail("cannot be read", rc);
      }
      if (packet->stream_index == stream->index) {
        ++count;
      }
      av_packet_unref(packet.get());
    }
    return count;
  }

private:
  // Opens `url` for the reader of `s` unless it names something other than a regular file.
  static int openChecked(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                         AVDictionary** options) {
    auto* self = static_cast<MediaFile*>(s->opaque);
    const std::string_view protocol(kFileProtocol);
    std::string_view name(url);
    if (name.substr(0, protocol.size()) == protocol) {
      name.remove_prefix(protocol.size());
    }
    try {
      if (auto why = whyNotARegularFile(std::filesystem::path(name))) {
        self->m_refused = "Cannot open file \"" + std::string(name) + "\". " + *why;
        return AVERROR(EPERM);
      }
    } catch (...) {
      return AVERROR(ENOMEM);
    }
    return self->m_defaultOpen(s, pb, url, flags, options);
  }

  void noteDecodeError(int rc) {
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && m_firstDecodeError == 0) {
      m_firstDecodeError = rc;
    }
  }

  // Finds the streams and what they hold, decoding no picture larger than the limit.
  void findStreams() {
    AVFormatContext* f = m_format.get();
    std::vector<AVDictionary*> options(f->nb_streams, nullptr);
    for (auto& o : options) {
      av_dict_set_int(&o, "max_pixels", kMaxPixels, 0);
    }
    const int rc = avformat_find_stream_info(f, options.data());
    for (auto& o : options) {
      av_dict_free(&o);
    }
    if (rc < 0) {
      fail("holds no stream that can be read", rc);
    }
  }

  // Refuses pictures larger than the reader decodes, before a decoder is opened.
  void checkPictureSize(int width, int height) const {
    if (width > 0 && height > 0 &&
        static_cast<long long>(width) * static_cast<long long>(height) > kMaxPixels) {
      throw UserError(shownName() + " holds pictures of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels; the offset search and the preview " +
                      "read pictures of at most " + std::to_string(kMaxPixels / 1000000) +
                      " megapixels (8192 x 8192).");
    }
  }

  // Refuses numbers image2 cannot take (it counts in 32 bits) and a rate that is no rate.
  void checkSequence() const {
    const Sequence& q = *m_sequence;
    if (q.first < 0 || q.last < q.first || q.last > std::numeric_limits<int>::max()) {
      throw UserError("\"" + m_path + "\" is no picture sequence: its pictures run from " +
                      std::to_string(q.first) + " to " + std::to_string(q.last) + ".");
    }
    // image2 holds the pattern, after the protocol, in a buffer of this size.
    if (m_path.size() + std::string_view(kFileProtocol).size() >= 1024) {
      throw UserError("\"" + m_path + "\" is too long a name for a picture sequence.");
    }
    if (!std::isfinite(q.frameRate) || q.frameRate <= 0 || q.frameRate > 1000) {
      throw UserError("The pictures \"" + m_path + "\" need a frame rate above 0 and up to 1000.");
    }
  }

  // A picture of the sequence that cannot be read, named by its own file.
  [[noreturn]] void failPicture(long long number, int code) const {
    if (!m_refused.empty()) {
      throw UserError(m_refused);
    }
    throw UserError(pictureName(number) + ", cannot be read: " + errorText(code));
  }

  using Sequence = MediaSource::Sequence;
  using OpenFunction = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
  OpenFunction m_defaultOpen = nullptr;
  std::string m_refused; // why a file the reader asked for was not opened
  int m_firstDecodeError = 0;
  long long m_packetsSent = 0;
  std::string m_path;
  std::optional<Sequence> m_sequence;
  long long m_next = 0; // the number of the sequence's picture read next
  std::unique_ptr<AVFormatContext, FormatClose> m_format;
  std::unique_ptr<AVCodecContext, CodecFree> m_codec;
  int m_video = -1;
  int m_audio = -1;
};

// Reports progress now and then; throws AnalysisCancelled when asked to stop.
class ProgressSteps {
public:
  explicit ProgressSteps(const Progress& progress) : m_progress(progress) {}
  void report(double done) {
    if (m_progress && done >= m_next) {
      m_next = done + 0.02;
      if (!m_progress(std::min(done, 1.0))) {
        throw AnalysisCancelled();
      }
    }
  }

private:
  const Progress& m_progress;
  double m_next = 0;
};

// The part of `seconds` a read reaches at `reached` seconds, on a file that lasts `duration`.
double partDone(double reached, double seconds, double duration) {
  const double whole = duration > 0 ? std::min(seconds, duration) : seconds;
  return whole > 0 ? reached / whole : 1;
}

} // namespace

MediaFacts probeMedia(const MediaSource& source) {
  const MediaFile file(source);
  return {file.audio() != nullptr, file.video() != nullptr, file.frameRate(), file.duration()};
}

long long countFrames(const MediaSource& source, long long atMost) {
  MediaFile file(source);
  const AVStream* stream = file.video();
  if (stream == nullptr) {
    throw UserError(file.shownName() + " holds no pictures.");
  }
  if (source.sequence) {
    return std::min(file.pictureCount(), atMost);
  }
  if (stream->nb_frames > 0) {
    return std::min<long long>(stream->nb_frames, atMost);
  }
  // A length well beyond `atMost` frames needs no count.
  const double estimate = file.duration() * file.frameRate();
  if (estimate > static_cast<double>(atMost) * 1.1 + 10) {
    return atMost;
  }
  return file.countPackets(stream, atMost);
}

std::optional<SoundTrack> readSound(const MediaSource& source, int rate, double seconds_,
                                    const Progress& progress) {
  MediaFile file(source);
  AVStream* stream = file.audio();
  if (stream == nullptr) {
    return std::nullopt;
  }
  file.openDecoder(stream);
  SoundTrack track;
  track.rate = rate;
  const auto wanted = static_cast<std::size_t>(std::ceil(seconds_ * rate));
  track.samples.reserve(std::min<std::size_t>(wanted, 1U << 24));

  // The resampler is set up for the layout, format and rate of the frames it is given; a
  // stream may change them from one frame to the next (a broadcast dropping to stereo, joined
  // recordings), and then the resampler is set up anew.
  std::unique_ptr<SwrContext, ResamplerFree> resampler;
  AVChannelLayout inLayout{};
  int inFormat = -1;
  int inRate = 0;
  bool first = true;
  ProgressSteps steps(progress);
  const auto convert = [&](const std::uint8_t** input, int count) {
    const int room = swr_get_out_samples(resampler.get(), count);
    if (room <= 0) {
      return;
    }
    const std::size_t at = track.samples.size();
    track.samples.resize(at + static_cast<std::size_t>(room));
    auto* out = reinterpret_cast<std::uint8_t*>(track.samples.data() + at);
    const int made = swr_convert(resampler.get(), &out, room, input, count);
    if (made < 0) {
      file.fail("has sound that cannot be resampled", made);
    }
    track.samples.resize(at + static_cast<std::size_t>(made));
  };
  const auto setUp = [&](const AVFrame& frame) {
    if (resampler) {
      // What the old set-up still holds comes first.
      convert(nullptr, 0);
    }
    av_channel_layout_uninit(&inLayout);
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&inLayout, frame.ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&inLayout, &frame.ch_layout) < 0) {
      throw std::bad_alloc();
    }
    inFormat = frame.format;
    inRate = frame.sample_rate;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, rate, &inLayout,
                                       static_cast<AVSampleFormat>(frame.format), frame.sample_rate,
                                       0, nullptr);
    resampler.reset(raw);
    if (rc < 0 || swr_init(raw) < 0) {
      file.fail("has sound that cannot be resampled", rc < 0 ? rc : AVERROR(EINVAL));
    }
  };
  const auto changed = [&](const AVFrame& frame) {
    return frame.format != inFormat || frame.sample_rate != inRate ||
           (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                ? frame.ch_layout.nb_channels != inLayout.nb_channels
                : av_channel_layout_compare(&frame.ch_layout, &inLayout) != 0);
  };
  try {
    file.decode(stream, [&](AVFrame& frame) {
      if (frame.nb_samples <= 0) {
        return true;
      }
      if (first || changed(frame)) {
        setUp(frame);
      }
      if (first) {
        first = false;
        const std::int64_t pts = frame.best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
          track.start = seconds(pts, stream->time_base) - file.videoStart();
        }
      }
      convert(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
      const double reached = static_cast<double>(track.samples.size()) / rate;
      steps.report(partDone(reached, seconds_, file.duration()));
      return track.samples.size() < wanted;
    });
    if (resampler) {
      convert(nullptr, 0);
    }
  } catch (...) {
    av_channel_layout_uninit(&inLayout);
    throw;
  }
  av_channel_layout_uninit(&inLayout);
  if (track.samples.size() > wanted) {
    track.samples.resize(wanted);
  }
  return track;
}

std::optional<MotionTrack> readMotion(const MediaSource& source, double seconds_,
                                      const Progress& progress) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 36;
  MediaFile file(source);
  AVStream* stream = file.video();
  if (stream == nullptr) {
    return std::nullopt;
  }
  AVCodecContext* codec = file.openDecoder(stream);
  // Only the coarse picture counts: the decoder may cut corners.
  codec->skip_loop_filter = AVDISCARD_ALL;
  MotionTrack track;
  track.frameRate = file.frameRate();
  const double frames = seconds_ * (track.frameRate > 0 ? track.frameRate : 25);
  auto wanted = static_cast<std::size_t>(std::ceil(frames));
  const bool sequence = source.sequence.has_value();
  if (sequence) {
    wanted = std::min(wanted, static_cast<std::size_t>(file.pictureCount()));
  }
  std::vector<std::uint8_t> previous;
  std::vector<std::uint8_t> grey(kWidth * kHeight);
  // The place of the last picture decoded; a sequence's pictures are placed by their number, so
  // that one that cannot be decoded leaves a gap instead of moving the later ones forward.
  std::size_t previousPlace = 0;
  std::size_t place = 0;
  std::size_t decoded = 0;
  std::optional<std::size_t> firstMissing;
  SwsContext* scaler = nullptr;
  std::unique_ptr<SwsContext, ScalerFree> owned;
  ProgressSteps steps(progress);
  // Fills the values before the picture at `place` with gaps, where a picture is missing.
  const auto gapsUpTo = [&](std::size_t at) {
    if (!firstMissing && at > (previous.empty() ? 0 : previousPlace + 1)) {
      firstMissing = previous.empty() ? 0 : previousPlace + 1;
    }
    while (track.values.size() + 1 < at) {
      track.values.push_back(kMissingMotion);
    }
  };
  file.decode(stream, [&](AVFrame& frame) {
    if (sequence && frame.pts != AV_NOPTS_VALUE && frame.pts >= 0) {
      place = static_cast<std::size_t>(frame.pts);
      if ((!previous.empty() && place <= previousPlace) || place >= wanted) {
        return place < wanted;
      }
    }
    scaler = sws_getCachedContext(owned.release(), frame.width, frame.height,
                                  static_cast<AVPixelFormat>(frame.format), kWidth, kHeight,
                                  AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
    owned.reset(scaler);
    if (scaler == nullptr) {
      file.fail("has pictures that cannot be scaled", AVERROR(EINVAL));
    }
    std::uint8_t* planes[1] = {grey.data()};
    const int strides[1] = {kWidth};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    gapsUpTo(place);
    if (place > 0 && track.values.size() + 1 == place) {
      if (!previous.empty() && previousPlace + 1 == place) {
        long total = 0;
        for (std::size_t i = 0; i < grey.size(); ++i) {
          total += std::abs(static_cast<int>(grey[i]) - static_cast<int>(previous[i]));
        }
        track.values.push_back(static_cast<float>(total) / (255.0F * kWidth * kHeight));
      } else {
        track.values.push_back(kMissingMotion);
      }
    }
    previous = grey;
    previousPlace = place;
    ++decoded;
    ++place;
    const double reached =
        static_cast<double>(track.values.size() + 1) / (track.frameRate > 0 ? track.frameRate : 25);
    steps.report(partDone(reached, seconds_, file.duration()));
    return track.values.size() + 1 < wanted;
  });
  if (sequence) {
    // The pictures missing at the end keep their places too.
    gapsUpTo(wanted);
    track.missing = wanted - std::min(wanted, decoded);
    if (decoded * 2 < wanted) {
      file.failPictures(source.sequence->first + static_cast<long long>(firstMissing.value_or(0)),
                        track.missing, wanted);
    }
  } else if (decoded == 0 && (file.firstDecodeError() != 0 || file.packetsSent() > 0)) {
    file.failPictures(std::nullopt, 0, 0);
  }
  return track;
}

std::optional<Picture> readPicture(const MediaSource& source, double at, int maxWidth,
                                   int maxHeight) {
  MediaFile file(source);
  AVStream* stream = file.video();
  if (stream == nullptr) {
    return std::nullopt;
  }
  file.openDecoder(stream);
  const double target = file.videoStart() + std::max(at, 0.0);
  if (at > 0) {
    file.seek(stream, at);
  }
  FramePtr chosen(av_frame_alloc());
  if (!chosen) {
    throw std::bad_alloc();
  }
  bool have = false;
  const double halfFrame = file.frameRate() > 0 ? 0.5 / file.frameRate() : 0;
  file.decode(stream, [&](AVFrame& frame) {
    av_frame_unref(chosen.get());
    av_frame_ref(chosen.get(), &frame);
    have = true;
    const std::int64_t pts = frame.best_effort_timestamp;
    return pts != AV_NOPTS_VALUE && seconds(pts, stream->time_base) + halfFrame < target;
  });
  if (!have) {
    return std::nullopt;
  }
  const AVFrame& frame = *chosen;
  double aspect = static_cast<double>(frame.width) / std::max(frame.height, 1);
  const AVRational sar = frame.sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0) {
    aspect *= av_q2d(sar);
  }
  Picture picture;
  picture.width =
      std::max(1, std::min(maxWidth, static_cast<int>(std::lround(maxHeight * aspect))));
  picture.height =
      std::max(1, std::min(maxHeight, static_cast<int>(std::lround(picture.width / aspect))));
  const std::unique_ptr<SwsContext, ScalerFree> scaler(sws_getContext(
      frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), picture.width,
      picture.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) {
    file.fail("has pictures that cannot be scaled", AVERROR(EINVAL));
  }
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  std::uint8_t* planes[1] = {picture.rgb.data()};
  const int strides[1] = {picture.width * 3};
  sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  return picture;
}

} // namespace qm::analysis
