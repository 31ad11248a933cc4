#pragma once

/** A client of the process-wide streaming thread. */
class QSEThreadClient
{
public:
    /** Refills the client's stream buffers; called on the streaming thread. */
    virtual void serviceStreams() = 0;
    virtual ~QSEThreadClient() = default;
};
