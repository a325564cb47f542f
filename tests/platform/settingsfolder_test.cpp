/*
 * Checks where the settings folder is chosen and where it is created. The first test calls
 * chooseSettingsFolder directly, one table row at a time. Each row gives a program folder, a
 * portable flag and the two environment values. The second test sets the real configuration
 * variable through ScopedEnv. It then calls settingsFolderForThisUser on a private temporary tree,
 * so the file checks and the folder creation run for real. ScopedEnv puts the variable back when
 * its scope closes, so that test keeps its checks in an inner block and removes the tree only
 * afterwards.
 */
#include "platform/settingsfolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(SettingsFolder, BesideAPortableProgramElseInTheUsersConfigurationFolder) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so the rows below never run on Windows.
  GTEST_SKIP() << "These are the Linux rules ($XDG_CONFIG_HOME, $HOME); on Windows the folder is "
                  "%APPDATA%\\quillmere, checked by TheConfigurationFolderIsCreatedForThisUser.";
#endif
  // Each row gives the portable flag, $XDG_CONFIG_HOME and $HOME, and the expected folder and
  // flag; the program folder is always /opt/q/bin. A portable copy takes the program folder
  // whatever the variables hold. Otherwise an absolute $XDG_CONFIG_HOME wins, a relative one
  // counts as unset so $HOME/.config is used, and with only a relative $HOME the chosen path is
  // empty.
  const struct {
    const char* name;
    bool portable;
    std::string xdg;
    std::string home;
    std::string folder;
    bool beside;
  } cases[] = {
      {"a build tree or a portable copy", true, "/home/ana/.cfg", "/home/ana", "/opt/q/bin", true},
      {"an installed copy", false, "", "/home/ana", "/home/ana/.config/quillmere", false},
      {"an installed copy with XDG_CONFIG_HOME", false, "/home/ana/.cfg", "/home/ana",
       "/home/ana/.cfg/quillmere", false},
      {"a relative XDG_CONFIG_HOME is ignored", false, "cfg", "/home/ana",
       "/home/ana/.config/quillmere", false},
      {"no usable folder at all", false, "", "relative", "", false},
  };
  for (const auto& c : cases) {
    // Adds the row name to every failure reported in this iteration.
    SCOPED_TRACE(c.name);
    const SettingsFolder chosen = chooseSettingsFolder("/opt/q/bin", c.portable, c.xdg, c.home);
    EXPECT_EQ(chosen.folder, std::filesystem::path(c.folder));
    EXPECT_EQ(chosen.besideExecutable, c.beside);
  }
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
  // Saves the current value, if there is one, before setting the new value, so the destructor can
  // tell an unset variable from an empty one.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_old = old;
    }
    set(name, value.c_str());
  }
  // A variable that was unset before is removed again, not left set to an empty value.
  ~ScopedEnv() { set(m_name, m_old ? m_old->c_str() : nullptr); }
  static void set(const char* name, const char* value) {
#ifdef _WIN32
    // An empty value passed to _putenv_s removes the variable, which is what restoring an unset
    // variable needs.
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
#endif
  }

private:
  // Not owned: the name must outlive the object, and the callers pass string literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

// The process id makes the temporary folder name differ between test processes running at the same
// time.
long long processId() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

TEST(SettingsFolder, TheConfigurationFolderIsCreatedForThisUser) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("quillmere-settingsfolder-" + std::to_string(processId()));
  // Clears anything an earlier run with the same process id left, so the checks start from an
  // empty tree.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "bin");
  {
    // The user's configuration folder: %APPDATA% on Windows, $XDG_CONFIG_HOME elsewhere.
#ifdef _WIN32
    const ScopedEnv xdg("APPDATA", (root / "cfg").string());
#else
    const ScopedEnv xdg("XDG_CONFIG_HOME", (root / "cfg").string());
#endif
    // A writable folder without a settings file or the marker is a per-user install
    // (~/.local/bin): the settings go to the user's folder.
    const SettingsFolder installed = settingsFolderForThisUser(root / "bin");
    EXPECT_FALSE(installed.besideExecutable);
    EXPECT_EQ(installed.folder, root / "cfg" / "quillmere");
    // The user folder is removed so the portable checks below can show that choosing the program
    // folder creates no user folder.
    std::filesystem::remove_all(root / "cfg");

    // A settings file or the marker beside the program makes it a portable copy.
    for (const char* mark : {"quillmere.ini", kPortableMarker}) {
      SCOPED_TRACE(mark);
      const auto file = root / "bin" / mark;
      { std::ofstream(file).put('\n'); }
      const SettingsFolder beside = settingsFolderForThisUser(root / "bin");
      EXPECT_TRUE(beside.besideExecutable);
      EXPECT_EQ(beside.folder, root / "bin");
      EXPECT_FALSE(std::filesystem::exists(root / "cfg"));
      std::filesystem::remove(file);
    }

    // A folder with nothing beside the program, or none at all.
    const SettingsFolder user = settingsFolderForThisUser(root / "no-such-folder");
    EXPECT_FALSE(user.besideExecutable);
    EXPECT_EQ(user.folder, root / "cfg" / "quillmere");
    EXPECT_TRUE(std::filesystem::is_directory(root / "cfg" / "quillmere"));
  }
  // Runs after the inner block, once ScopedEnv has restored the variable.
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace qm
