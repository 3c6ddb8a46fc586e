#pragma once
// This process in a mount namespace of its own while this lives: what it
// mounts meanwhile is its own, and goes with it.

#include <filesystem>

class TOwnMounts {
public:
    TOwnMounts();
    // Back in its namespace, under its root, in its folder.
    ~TOwnMounts();
    // An empty tmpfs over Where; false where none can be mounted here. The
    // mount it goes on is made private first (the nearest one that holds
    // Where: in a chroot / may be none), so nothing reaches another
    // namespace.
    bool Mount(const std::filesystem::path& Where) const;
    TOwnMounts(const TOwnMounts&) = delete;
    TOwnMounts& operator=(const TOwnMounts&) = delete;

private:
    int FBack = -1, FRoot = -1, FCwd = -1;
    bool FOwn = false;
};
