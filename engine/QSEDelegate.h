#pragma once

#include <string>

/** What the instrument reports to its owner. Called on whatever thread the
    instrument is running on; implementations on the audio thread only schedule work. */
class QSEDelegate
{
public:
    virtual ~QSEDelegate() = default;

    /** Once per sample while loading; false abandons the load. */
    virtual bool onLoadProgress (float fraction, const std::string& groupName, const std::string& sampleName) = 0;
    /** A group was activated or deactivated, or the group list changed. */
    virtual void onGroupsChanged() = 0;
    /** Asks for a replacement of a missing sample file; writes at most 511 bytes and
        a terminating zero into result (a zeroed 512-byte buffer). Blocks until answered. */
    virtual void locateMissingSample (const std::string& path, char* result) = 0;
    /** The instrument's parameters were applied. */
    virtual void onParametersChanged() = 0;
};
