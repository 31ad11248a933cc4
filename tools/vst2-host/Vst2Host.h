// A small VST 2.4 host of our own: dlopens a plug-in module, calls VSTPluginMain
// and drives the AEffect through its dispatcher, as a Linux DAW does.
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstdint>
#include <string>
#include <vector>

class Vst2Host
{
public:
    /** Loads the module and creates the effect; check isLoaded(). */
    explicit Vst2Host (const std::string& modulePath);
    ~Vst2Host();

    Vst2Host (const Vst2Host&) = delete;
    Vst2Host& operator= (const Vst2Host&) = delete;

    bool isLoaded() const { return effect != nullptr; }
    const std::string& error() const { return loadError; }
    AEffect* get() const { return effect; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string stringOf (int opcode, int index = 0);

    /** Opens, sets rate and block size and resumes. */
    void start (float sampleRate, int blockSize);
    /** Sends the events to the plug-in, then renders one block into the outputs. */
    void process (const std::vector<VstMidiEvent>& events, int numFrames);
    std::vector<std::vector<float>> outputs;

    std::vector<uint8_t> getChunk (bool isPreset = false);
    void setChunk (const std::vector<uint8_t>& chunk, bool isPreset = false);

    static VstMidiEvent midiEvent (int deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);

    /** Host-side time info answered to audioMasterGetTime. */
    VstTimeInfo timeInfo {};
    float sampleRate = 44100.0f;
    int blockSize = 512;
    bool offline = false;

private:
    static VstIntPtr VSTCALLBACK hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

    void* module = nullptr;
    AEffect* effect = nullptr;
    std::string loadError;
    bool opened = false;
};
