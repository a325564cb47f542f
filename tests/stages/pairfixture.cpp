/*
 * Builds ClipPair values named as a run would name them, for the stage tests. Every script,
 * intermediate, histogram and relative-folder field comes from the two input paths through the
 * winpath helpers, and each view and intermediate script is seeded with its source line.
 * linesAfterSource and join shape the expected line lists.
 */
#include "pairfixture.h"

#include "platform/winpath.h"

namespace qm::test {

using namespace winpath;

ClipPair makePair(const std::string& left, const std::string& right, const std::string& viewFolderL,
                  const std::string& viewFolderR) {
  ClipPair pair;
  pair.Number = 1;
  pair.LeftFile = left;
  pair.RightFile = right;
  pair.LeftFileName = Name(left);
  pair.RightFileName = Name(right);
  pair.OutputStem = left;
  const std::string base = NoExt(Name(left));
  pair.ScriptPathL = Folder(left) + base + "_L.avs";
  // The right script path keeps the left base name but lies in the right input's folder.
  pair.ScriptPathR = Folder(right) + base + "_R.avs";
  pair.ScriptPathLR = Folder(left) + base + "_LR.avs";
  pair.ScriptPathOU = Folder(left) + base + "_OU.avs";
  // Intermediate names come from each input's own name: left C:\v\a_L.avi gives DI_a_L.avs and
  // DI_a_L.avi, as the geometry tests expect.
  pair.DeintScriptNameL = "DI_" + NoExt(pair.LeftFileName) + ".avs";
  pair.DeintScriptNameR = "DI_" + NoExt(pair.RightFileName) + ".avs";
  pair.DeintScriptPathL = Folder(left) + pair.DeintScriptNameL;
  pair.DeintScriptPathR = Folder(right) + pair.DeintScriptNameR;
  pair.DeintClipL = "DI_" + NoExt(pair.LeftFileName) + ".avi";
  pair.DeintClipR = "DI_" + NoExt(pair.RightFileName) + ".avi";
  pair.HistFileL = WithExt("Hist_" + pair.LeftFileName, ".txt");
  pair.HistFileR = WithExt("Hist_" + pair.RightFileName, ".txt");
  // The right folder as seen from the left one; stacked scripts, which lie in the left folder, use
  // it as their prefix.
  pair.RightRelDir = RelativeFolder(Folder(left), Folder(right));
  pair.ViewFolderL = viewFolderL.empty() ? Folder(left) : viewFolderL;
  pair.ViewFolderR = viewFolderR.empty() ? Folder(right) : viewFolderR;
  pair.LeftDirFromViewL = RelativeFolder(pair.ViewFolderL, Folder(left));
  pair.RightDirFromViewR = RelativeFolder(pair.ViewFolderR, Folder(right));
  // View source lines name each input relative to its view folder, while the intermediate ones
  // name the bare file, because each intermediate script lies in its input's own folder.
  pair.ScriptL.add("AVISource(\"" + pair.LeftDirFromViewL + pair.LeftFileName + "\")");
  pair.ScriptR.add("AVISource(\"" + pair.RightDirFromViewR + pair.RightFileName + "\")");
  pair.ScriptDeintL.add("AVISource(\"" + pair.LeftFileName + "\")");
  pair.ScriptDeintR.add("AVISource(\"" + pair.RightFileName + "\")");
  return pair;
}

// The buffer must hold at least one line; the first one, the source line, is skipped.
Lines linesAfterSource(const LineBuffer& buffer) {
  return Lines(buffer.lines().begin() + 1, buffer.lines().end());
}

// Concatenates in order, so expected stacked lists can be built from shared pieces such as the
// split lines.
Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

} // namespace qm::test
