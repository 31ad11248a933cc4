// Which groups receive events: activation by channel, key switch, controller,
// program, muting, and changes handed over from other threads.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

using qsptest::NoteRig;

namespace
{
// Adds groups with different activation settings, sends events or posted changes, and checks which
// groups are then active and which samples start. Active groups are kept in a list whose order is
// the order of activation, not of creation, and each group's active flag has to agree with that
// list. Events and posted changes both wait for a render, and posted changes are applied first.
// State carries over from step to step within a rig, so the order of the steps is part of what is
// tested.
struct Step
{
    uint8_t status, data1, data2;
    bool activeAfter;
};

struct ActivationCase
{
    const char* name;
    // A plain function pointer, so the setup lambdas can't capture anything.
    void (*setup) (MGroupParams&);
    std::vector<Step> steps;
};

// Counts the callbacks, so a test can tell one report from none or several.
class CountingDelegate : public QSEDelegate
{
public:
    bool onLoadProgress (float, const std::string&, const std::string&) override { return true; }
    void onGroupsChanged() override { ++groupChanges; }
    void locateMissingSample (const std::string&, char*) override {}
    void onParametersChanged() override { ++parameterChanges; }

    int groupChanges = 0;
    int parameterChanges = 0;
};
} // namespace

TEST (NoteGroups, ActivationModesFollowTheirEvents)
{
    // The low half of a status byte is the channel, so 0x92 matches midiChannel 2 and 0xB0 does
    // not. In the controller case both limits are inclusive: 10 and 15 activate, 21 deactivates,
    // and controller 21 changes nothing. A program change shows only after the event that follows
    // it, in both directions.
    const ActivationCase cases[] = {
        { "always", [] (MGroupParams& p) { p.activation = 0; }, { { 0xB0, 1, 0, true }, { 0x91, 60, 0, true } } },
        { "channel",
          [] (MGroupParams& p) {
              p.activation = 1;
              p.midiChannel = 2;
          },
          { { 0x92, 60, 100, true }, { 0xB0, 1, 5, false }, { 0xE2, 0, 64, true } } },
        { "controller",
          [] (MGroupParams& p) {
              p.activation = 3;
              p.switchController = 20;
              p.switchLow = 10;
              p.switchHigh = 20;
          },
          { { 0xB0, 20, 15, true }, { 0xB0, 21, 40, true }, { 0xB0, 20, 21, false }, { 0xB0, 20, 10, true } } },
        { "program: takes effect from the next event",
          [] (MGroupParams& p) {
              p.activation = 4;
              p.switchProgram = 5;
          },
          { { 0xC0, 5, 0, false }, { 0xB0, 1, 0, true }, { 0xC0, 6, 0, true }, { 0xB0, 1, 0, false } } },
        { "manual", [] (MGroupParams& p) { p.activation = 5; }, { { 0x90, 60, 100, false }, { 0xC0, 0, 0, false } } },
        { "muted",
          [] (MGroupParams& p) {
              p.activation = 0;
              p.muted = 1;
          },
          { { 0xB0, 1, 0, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteRig rig;
        auto& group = rig.addGroup (c.setup);
        for (const auto& step : c.steps)
        {
            rig.instrument().addEvent (step.status & 0xF0, step.status & 0x0F, step.data1, step.data2, 0);
            // One render per step, so that the result of this event is seen before the next one
            // can change it.
            rig.render (4);
            EXPECT_EQ (rig.instrument().isGroupActive (&group), step.activeAfter) << std::hex << (int) step.status;
            EXPECT_EQ (group.params.active, step.activeAfter ? 1 : 0);
        }
    }
}

TEST (NoteGroups, AKeySwitchClearsEarlierGroupsAndPlaysItsNoteInTheActiveOnes)
{
    NoteRig rig;
    auto& before = rig.addGroup();
    auto& keySwitch = rig.addGroup ([] (MGroupParams& p) {
        p.activation = 2;
        p.switchNote = 24;
    });
    auto& after = rig.addGroup();
    const MSample* played[] = { &rig.addSample (before), &rig.addSample (keySwitch), &rig.addSample (after) };
    auto& instrument = rig.instrument();

    EXPECT_EQ (rig.play (60), (std::vector<const MSample*> { played[0], played[2] }));
    rig.silence();

    EXPECT_EQ (rig.play (24), (std::vector<const MSample*> { played[1], played[2] }));
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &keySwitch, &after }));
    EXPECT_EQ (before.params.active, 0);
    rig.silence();

    // "Always" groups come back with the next event, behind the key switch.
    rig.play (60);
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &keySwitch, &after, &before }));
}

TEST (NoteGroups, KeySwitchesSelectOneOfTheirGroups)
{
    NoteRig rig;
    auto& low = rig.addGroup ([] (MGroupParams& p) {
        p.activation = 2;
        p.switchNote = 24;
    });
    auto& high = rig.addGroup ([] (MGroupParams& p) {
        p.activation = 2;
        p.switchNote = 25;
    });
    const MSample* lowSample = &rig.addSample (low);
    const MSample* highSample = &rig.addSample (high);
    auto& instrument = rig.instrument();

    EXPECT_TRUE (rig.play (60).empty());
    rig.play (25);
    rig.silence();
    EXPECT_EQ (rig.play (60), (std::vector<const MSample*> { highSample }));
    rig.silence();

    rig.noteOn (24, 0); // a switch at velocity 0 still switches
    rig.render (4);
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &low }));
    EXPECT_EQ (rig.play (60), (std::vector<const MSample*> { lowSample }));
}

TEST (NoteGroups, OnlyActivationChangesAreReported)
{
    NoteRig rig;
    CountingDelegate delegate;
    rig.instrument().setDelegate (&delegate);
    rig.addGroup ([] (MGroupParams& p) {
        p.activation = 1;
        p.midiChannel = 0;
    });

    // The last argument is the channel. Channel 0 activates the group and is reported, the repeat
    // changes nothing and stays silent, and channel 3 deactivates the group, which makes the
    // second report.
    rig.controller (1, 0, 0, 0);
    rig.render (4);
    EXPECT_EQ (delegate.groupChanges, 1);
    rig.controller (1, 0, 0, 0);
    rig.render (4);
    EXPECT_EQ (delegate.groupChanges, 1);
    rig.controller (1, 0, 0, 3);
    rig.render (4);
    EXPECT_EQ (delegate.groupChanges, 2);
    // The delegate is declared after the rig and so destroyed before it; without this the
    // instrument would be left with a dangling pointer.
    rig.instrument().setDelegate (nullptr);
}

TEST (NoteGroups, ChangesFromOtherThreadsApplyAtTheNextBlockBeforeItsEvents)
{
    NoteRig rig;
    auto& first = rig.addGroup ([] (MGroupParams& p) { p.activation = 5; });
    auto& second = rig.addGroup ([] (MGroupParams& p) { p.activation = 5; });
    const MSample* secondSample = &rig.addSample (second);
    rig.addSample (first);
    auto& instrument = rig.instrument();
    rig.render (4); // audio runs

    instrument.postChange ({ EngineChange::Kind::activateGroup, 0 });
    EXPECT_FALSE (instrument.isGroupActive (&first));
    rig.render (4);
    EXPECT_TRUE (instrument.isGroupActive (&first));

    instrument.postChange ({ EngineChange::Kind::selectOnlyGroup, 1 });
    rig.noteOn (60);
    const double before = testAccess (instrument).nowMs();
    rig.render (4);
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &second }));
    EXPECT_EQ (rig.startedSince (before), (std::vector<const MSample*> { secondSample }));

    instrument.postChange ({ EngineChange::Kind::deactivateGroup, 1 });
    instrument.postChange ({ EngineChange::Kind::activateGroup, 7 }); // no such group
    rig.render (4);
    EXPECT_TRUE (testAccess (instrument).activeGroups().empty());
}
