// The samples an instrument file names that the loaded model goes without: files
// that could not be opened and were not replaced by a file the user (or a search)
// pointed to. The info box, the editor and the render tool all read this one list.
//
// Thread contract: add() and clear() on the instrument's owner (loading) thread;
// entries() and count() on any thread except the audio thread, which never needs
// it. A reader gets a copy, complete up to the sample the load has reached.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct MMissingSample
{
    /** The group the sample belonged to (UTF-8). */
    std::string group;
    /** The sample's file as the instrument file named it, resolved (UTF-8). */
    std::string path;
};

class MMissingSamples
{
public:
    /** Owner thread, while loading. */
    void add (std::string group, std::string path);
    /** Owner thread: the model's samples are gone, and with them this list. */
    void clear();

    /** In the order the instrument file lists the samples. Not on the audio thread. */
    std::vector<MMissingSample> entries() const;
    std::size_t count() const;

private:
    mutable std::mutex lock;
    std::vector<MMissingSample> list;
};
