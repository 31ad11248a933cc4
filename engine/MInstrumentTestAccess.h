// The instrument's internals, for tests, benchmarks, fuzz targets and measuring
// tools that must look at or set up what the public surface keeps private (the
// voices, the queues, the derived state). Never for the plug-in or the tools that
// ship: they use MInstrument's own entry points.
#pragma once

#include "engine/MInstrument.h"

class MInstrumentTestAccess
{
public:
    explicit MInstrumentTestAccess (MInstrument& instrumentToOpen) noexcept : instrument (instrumentToOpen) {}

    auto& groups() noexcept { return instrument.groups; }
    auto& voices() noexcept { return instrument.voices; }
    auto& voiceTable() noexcept { return instrument.voiceTable; }
    auto& activeGroups() noexcept { return instrument.activeGroups; }
    auto& instrumentFile() noexcept { return instrument.instrumentFile; }
    auto& controllerValue() noexcept { return instrument.controllerValue; }
    auto& suspended() noexcept { return instrument.suspended; }
    auto& sustainDown() noexcept { return instrument.sustainDown; }
    auto& lastNote() noexcept { return instrument.lastNote; }
    auto& waitForRefills() noexcept { return instrument.waitForRefills; }
    auto& filterLeft() noexcept { return instrument.filterLeft; }
    auto& tempoBpm() noexcept { return instrument.tempoBpm; }
    auto& beatUnit() noexcept { return instrument.beatUnit; }
    auto& bendValue() noexcept { return instrument.bendValue; }
    auto& bendTargetRatio() noexcept { return instrument.bendTargetRatio; }
    auto& bendRangeSemitones() noexcept { return instrument.bendRangeSemitones; }
    auto& masterGainTarget() noexcept { return instrument.masterGainTarget; }
    auto& random() noexcept { return instrument.random; }
    auto& name() noexcept { return instrument.instrumentName; }
    auto& comment() noexcept { return instrument.instrumentComment; }
    auto& layoutXml() noexcept { return instrument.layout; }
    auto& backgroundImage() noexcept { return instrument.picture; }

    double nowMs() const { return instrument.nowMs(); }
    void applyPendingUpdates() { instrument.applyPendingUpdates(); }

private:
    MInstrument& instrument;
};

/** Opens the instrument's internals for a test. */
inline MInstrumentTestAccess testAccess (MInstrument& instrument) noexcept
{
    return MInstrumentTestAccess (instrument);
}

/** The same for an instrument a test holds as const, to read what it did. */
inline MInstrumentTestAccess testAccess (const MInstrument& instrument) noexcept
{
    return MInstrumentTestAccess (const_cast<MInstrument&> (instrument));
}
