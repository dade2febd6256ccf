/*
 * Command-line renderer that paints one control, a segmented progress bar or a gradient button,
 * into a PNG file. RunControlsTool takes the control name and output path, parses the remaining
 * arguments against the flags and valued options that control accepts, and renders with defaults
 * for anything left out. The image is encoded to PNG in memory and written atomically. Bad
 * arguments print the message and usage and return 2; other EGrendixError failures return 1, and
 * success prints the path and image size.
 */
#include "ControlsTool.h"

#include "controls/GradientButton.h"
#include "controls/SegmentProgress.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"

#include <QBuffer>
#include <QImage>

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace grendix {

namespace {

constexpr const char* Usage =
    "usage: grendix-controls progress OUT.png [--width W] [--max M] [--position P]\n"
    "           [--colorset original|blue|red] [--no-shadow] [--no-progress-dividers]\n"
    "           [--no-background-dividers] [--marquee-width MW] [--marquee PAINTS]\n"
    "       grendix-controls button OUT.png [--width W] [--height H] [--caption TEXT]\n"
    "           [--pressed] [--mouse-over] [--focus] [--disabled]\n";

// Marks bad arguments, which RunControlsTool answers with the usage text and exit code 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options after OUT.png: flags, and options that take a value.
struct TOptions {
  std::set<std::string> Flags;
  std::map<std::string, std::string> Values;

  // Absent options give nullopt; the whole value must be a number in int range, so "12x", "" or
  // one too large throw EUsage, while a leading minus is accepted and left to the caller's range
  // checks.
  std::optional<int> Int(const std::string& name) const {
    auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    const std::string& text = it->second;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
      throw EUsage(name + " needs a whole number, not \"" + text + "\"");
    return value;
  }
  bool Has(const std::string& flag) const { return Flags.count(flag) > 0; }
};

// Reads arguments from index first: flags may repeat, a valued option takes the next argument as
// is and may appear only once, and anything else throws; "--caption --pressed" makes "--pressed"
// the caption.
TOptions ParseOptions(const std::vector<std::string>& args, size_t first,
                      const std::set<std::string>& flags, const std::set<std::string>& valued) {
  TOptions options;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (flags.count(arg)) {
      options.Flags.insert(arg);
    } else if (valued.count(arg)) {
      if (i + 1 >= args.size()) throw EUsage(arg + " needs a value");
      if (options.Values.count(arg)) throw EUsage(arg + " is given twice");
      options.Values[arg] = args[++i];
    } else {
      throw EUsage("unknown option \"" + arg + "\"");
    }
  }
  return options;
}

void Require(bool condition, const std::string& message) {
  if (!condition) throw EUsage(message);
}

QImage RenderProgress(const TOptions& options) {
  TSegmentProgress bar;
  const int width = options.Int("--width").value_or(150);
  Require(width >= 100, "--width must be at least 100");
  bar.SetShadow(!options.Has("--no-shadow"));
  // The height is always 19; only the width can be chosen.
  bar.SetBounds(0, 0, width, 19);
  if (auto colorSet = options.Values.find("--colorset"); colorSet != options.Values.end()) {
    const std::map<std::string, TSegmentProgressColorSets> sets = {
        {"original", csOriginal}, {"blue", csBlue}, {"red", csRed}};
    auto set = sets.find(colorSet->second);
    Require(set != sets.end(), "--colorset must be original, blue or red");
    bar.SetColorSet(set->second);
  }
  bar.SetProgressDividers(!options.Has("--no-progress-dividers"));
  bar.SetBackgroundDividers(!options.Has("--no-background-dividers"));
  if (auto marqueeWidth = options.Int("--marquee-width")) {
    // The block must be narrower than the width minus 3: width 150 allows 1 to 146.
    Require(*marqueeWidth > 0 && *marqueeWidth < width - 3,
            "--marquee-width must lie between 1 and the width - 4");
    bar.SetMarqueeWidth(*marqueeWidth);
  }
  // --max is applied before --position, so the position is checked against the new maximum.
  if (auto max = options.Int("--max")) {
    Require(*max > 0, "--max must be above 0");
    bar.SetMax(*max);
  }
  if (auto position = options.Int("--position")) {
    Require(*position >= 0 && *position <= bar.Max(), "--position must lie between 0 and --max");
    bar.SetPosition(*position);
  }
  // Paint runs once, or PAINTS times in marquee mode, and the buffer is taken after the last
  // paint.
  int paints = 1;
  if (auto marquee = options.Int("--marquee")) {
    Require(*marquee > 0, "--marquee needs at least 1 paint");
    bar.SetMode(pmMarquee);
    paints = *marquee;
  }
  for (int i = 0; i < paints; ++i) bar.Paint();
  return bar.Buffer();
}

QImage RenderButton(const TOptions& options) {
  TGradientButton button;
  const int width = options.Int("--width").value_or(75);
  const int height = options.Int("--height").value_or(25);
  Require(width > 0 && height > 0, "--width and --height must be above 0");
  button.resize(width, height);
  if (auto caption = options.Values.find("--caption"); caption != options.Values.end())
    button.SetCaption(QString::fromStdString(caption->second));
  // States are applied in this order, so --disabled comes after mouse-over, press and focus.
  if (options.Has("--mouse-over")) button.CMMouseEnter();
  if (options.Has("--pressed")) button.WMLButtonDown();
  if (options.Has("--focus")) button.WMSetFocus();
  if (options.Has("--disabled")) button.SetEnabled(false);
  button.Paint();
  return button.Canvas();
}

}  // namespace

int RunControlsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    // Help counts only as the sole argument; beside others it is an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      out << Usage;
      return 0;
    }
    if (args.size() < 2) throw EUsage("a control and an output file are needed");
    const std::string& control = args[0];
    const std::string& path = args[1];
    QImage image;
    if (control == "progress") {
      image = RenderProgress(ParseOptions(
          args, 2, {"--no-shadow", "--no-progress-dividers", "--no-background-dividers"},
          {"--width", "--max", "--position", "--colorset", "--marquee-width", "--marquee"}));
    } else if (control == "button") {
      image =
          RenderButton(ParseOptions(args, 2, {"--pressed", "--mouse-over", "--focus", "--disabled"},
                                    {"--width", "--height", "--caption"}));
    } else {
      throw EUsage("unknown control \"" + control + "\"");
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding failure is reported as the output file not being created, with exit code 1.
    if (!image.save(&buffer, "PNG")) throw EFCreateError(path);
    // The PNG bytes are written only after encoding succeeded.
    WriteFileAtomically(path, std::string_view(png.constData(), png.size()));
    out << path << ": " << image.width() << " x " << image.height() << "\n";
    return 0;
  } catch (const EUsage& e) {
    err << "grendix-controls: " << e.what() << "\n" << Usage;
    return 2;
  } catch (const EGrendixError& e) {
    err << "grendix-controls: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace grendix
