#pragma once
// Where the program's files live. One object for the whole process; any
// thread (the signed-in user's name is kept under a lock).
//
//  program folder  where the executable is (read-only once installed)
//  skin folder     skin/default/ beside the program, else the installation's
//                  share/lexmora/skin/default/
//  data folder     User/, db/, temp/, update/: $LEXMORA_HOME when set, else the
//                  program folder when the skin is beside it and it is
//                  writable (a build tree), else $XDG_DATA_HOME/Lexmora/
//  app-data folder $XDG_CONFIG_HOME/Kestrana/ (guest id, keys)
//  cache folder    $XDG_CACHE_HOME/Kestrana/ (the updater's downloads while
//                  they arrive: nothing there is needed once they are over)
//
// Every folder text ends in "/". Names that become path components (the user
// name, textbook codes) are checked to be plain file names first.

#include <mutex>
#include <optional>
#include <string>

class CPathConfig {
public:
    static CPathConfig& GetInstance();

    std::string GetExeDir();
    std::string GetSkinDir();
    // The skin folder of a program in exeDir: skin/default/ beside it when
    // that is a folder (a build tree); else, for an installed program in
    // <prefix>/bin/, <prefix>/share/lexmora/skin/default/ when that is a
    // folder; else the one beside it, so a missing skin is looked for there.
    static std::string FindSkinDir(const std::string& exeDir);
    std::string GetHtmlDir();
    // $LEXMORA_HOME when set, else FindDataDir(GetExeDir()).
    std::string GetDataDir();
    // The data folder of a program in exeDir that no $LEXMORA_HOME names:
    // exeDir itself for a build tree (its skin beside it, and writable), so
    // a developer's data stays in the build; for an installed program, even
    // one in a writable prefix, $XDG_DATA_HOME/Lexmora/.
    static std::string FindDataDir(const std::string& exeDir);
    std::string GetAppDataDir();
    std::string GetCacheDir();

    // data folder + "User/" + the signed-in user's name + "/". Throws
    // std::invalid_argument when the name is not a plain file name.
    std::string GetUserDir();
    // data folder + "temp/" + the user's name + "/": where the login work
    // fills the user's data before moving it into place.
    std::string GetUserTempDir();
    // The user's textbook file for a textbook code, checked first.
    std::string GetBookFile(const std::string& bookCode);

    // The signed-in user's name, set by the session whenever its user
    // changes, so that every folder is the session's user's. Unset (the
    // start, no session) names the guest's folders.
    void SetUserName(std::optional<std::string> name);

    CPathConfig(const CPathConfig&) = delete;
    CPathConfig& operator=(const CPathConfig&) = delete;

private:
    CPathConfig() = default;
    std::string UserName();

    std::mutex mutex_;
    std::string exeDir_;
    std::optional<std::string> userName_;
};
