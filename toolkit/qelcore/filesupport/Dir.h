// Folders: existence, creation, removal, listing, modification time and the folders of the user and the program.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qelcore::filesupport {

class File;

// Walks a listing taken when the walk began.
template <typename T>
class ListIterator {
public:
    ListIterator() = default;
    explicit ListIterator(std::shared_ptr<const std::vector<T>> items) : items_(std::move(items)) {}
    const T& operator*() const { return (*items_)[index_]; }
    const T* operator->() const { return &(*items_)[index_]; }
    ListIterator& operator++() { ++index_; return *this; }
    // Every walk that ran out equals the end iterator.
    bool operator==(const ListIterator& other) const { return AtEnd() == other.AtEnd() && (AtEnd() || index_ == other.index_); }
    bool operator!=(const ListIterator& other) const { return !(*this == other); }

private:
    bool AtEnd() const { return !items_ || index_ >= items_->size(); }
    std::shared_ptr<const std::vector<T>> items_;
    size_t index_ = 0;
};

class Dir {
public:
    Dir() = default;
    explicit Dir(const std::u16string& path);
    explicit Dir(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }
    std::u16string FullPath() const;
    std::string FullPathMultiByte() const { return path_.string(); }
    std::u16string GetName() const;
    bool Exists() const;
    // Creates the folder when missing; its parent must exist. Throws FileException when it cannot.
    void Create() const;
    // Removes the folder and everything in it. Throws FileException when it cannot.
    void Delete() const;
    Dir Parent() const;
    Dir GetSubdir(const std::u16string& name) const;
    File GetFile(const std::u16string& name) const;
    // not_a_date_time when the folder does not exist.
    boost::posix_time::ptime Modified() const;
    // Copies the folder and all it holds into the destination, which must not exist.
    void Copy(const Dir& destination) const;

    using SubdirIterator = ListIterator<Dir>;
    using FileIterator = ListIterator<File>;
    // Sorted by name; nothing for a folder that does not exist.
    SubdirIterator BeginSubdirs() const;
    SubdirIterator EndSubdirs() const { return {}; }
    FileIterator BeginFiles() const;
    FileIterator EndFiles() const;

    // The folder of the program.
    static Dir AppDir();
    // TMPDIR, else /tmp.
    static Dir TempDir();
    // XDG_DOCUMENTS_DIR, else ~/Documents when it exists, else the home folder.
    static Dir UserDocsDir();
    // XDG_CONFIG_HOME, else ~/.config.
    static Dir UserConfigDir();

private:
    std::filesystem::path path_;
};

namespace commondirs {
// The "Resources" folder beside the program.
Dir ResourcesDir();
}

}
