// A test process's own folders: HOME and TMPDIR, the XDG folders inside HOME and a private runtime folder.
#pragma once

#include <filesystem>

namespace platform::testenv {

// Made under TMPDIR (else /tmp) and set in the environment; removed with everything in them when it goes.
// HOME holds XDG_CONFIG_HOME (.config), XDG_DATA_HOME (.local/share), XDG_STATE_HOME (.local/state) and
// XDG_CACHE_HOME (.cache); XDG_RUNTIME_DIR is a folder of mode 0700 inside TMPDIR. Throws
// std::runtime_error when a folder cannot be made.
class PrivateFolders {
public:
    PrivateFolders();
    ~PrivateFolders();
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const std::filesystem::path& Home() const { return home_; }
    const std::filesystem::path& Temp() const { return tmp_; }

private:
    std::filesystem::path home_;
    std::filesystem::path tmp_;
};

}
