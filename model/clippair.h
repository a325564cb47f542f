#pragma once

#include "platform/linebuffer.h"

#include <optional>
#include <string>

namespace qm {

// One input pair of a run: its input files, every name derived from them, and its nine line
// buffers. Paths are Windows paths; a "bare" name has no folder.
struct ClipPair {
  int Number = 0; // 1-based position in the run

  std::string LeftFile;
  std::string RightFile;
  std::string LeftFileName;
  std::string RightFileName;
  std::string OutputStem;
  std::string ScriptPathL;
  std::string ScriptPathR;
  std::string ScriptPathLR;
  std::string ScriptPathOU;
  std::string DeintScriptNameL; // bare
  std::string DeintScriptNameR; // bare
  std::string DeintScriptPathL;
  std::string DeintScriptPathR;
  std::string DeintClipL;  // bare
  std::string DeintClipR;  // bare
  std::string HistFileL;   // bare
  std::string HistFileR;   // bare
  std::string RightRelDir; // the folder of RightFile as seen from the folder of LeftFile
  // The pair's own offset text, found for it, in place of the run's Edit_Offset.
  std::optional<std::string> Offset;

  // Pictures import only: printf-style patterns (absolute paths) and their first and last numbers.
  std::string PicturePatternL;
  long long FirstPictureL = 0;
  long long LastPictureL = 0;
  std::string PicturePatternR;
  long long FirstPictureR = 0;
  long long LastPictureR = 0;

  // Where the lines of each view end up: the folder of the file that finally holds ScriptL's
  // (and ScriptR's) lines, after the output format and Reverse L-R have chosen the files.
  // Relative names in a view's lines are written as seen from its folder.
  std::string ViewFolderL;
  std::string ViewFolderR;
  // The input's folder as seen from the view's folder ("" when they are the same).
  std::string LeftDirFromViewL;
  std::string RightDirFromViewR;

  LineBuffer ScriptL;
  LineBuffer ScriptR;
  LineBuffer ScriptDeintL;
  LineBuffer ScriptDeintR;
  LineBuffer ScriptLR;
  LineBuffer ScriptOU;
  LineBuffer ScriptRate;
  LineBuffer ScriptDeshake1;
  LineBuffer ScriptDeshake2;

  std::string MainScriptPath;
};

} // namespace qm
