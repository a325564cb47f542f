#include "platform/settingsfolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(SettingsFolder, BesideAWritableProgramElseInTheUsersConfigurationFolder) {
  const struct {
    const char* name;
    bool writable;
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
    SCOPED_TRACE(c.name);
    const SettingsFolder chosen = chooseSettingsFolder("/opt/q/bin", c.writable, c.xdg, c.home);
    EXPECT_EQ(chosen.folder, std::filesystem::path(c.folder));
    EXPECT_EQ(chosen.besideExecutable, c.beside);
  }
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_old = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(SettingsFolder, TheConfigurationFolderIsCreatedForThisUser) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("quillmere-settingsfolder-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "bin");
  {
    const ScopedEnv xdg("XDG_CONFIG_HOME", (root / "cfg").string());
    const SettingsFolder beside = settingsFolderForThisUser(root / "bin");
    EXPECT_TRUE(beside.besideExecutable);
    EXPECT_EQ(beside.folder, root / "bin");
    EXPECT_FALSE(std::filesystem::exists(root / "cfg"));

    // A folder the process cannot write to, as good as one that is not there at all.
    const SettingsFolder user = settingsFolderForThisUser(root / "no-such-folder");
    EXPECT_FALSE(user.besideExecutable);
    EXPECT_EQ(user.folder, root / "cfg" / "quillmere");
    EXPECT_TRUE(std::filesystem::is_directory(root / "cfg" / "quillmere"));
  }
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace qm
