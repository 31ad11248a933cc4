// A small VST 2.4 host of our own: dlopens a plug-in module, calls VSTPluginMain
// and drives the AEffect through its dispatcher with the interface's own numbers
// (Vst2Abi.h), as a Linux DAW does. It records every call the plug-in makes back.
#pragma once

#include "Vst2Abi.h"

#include <cstdint>
#include <mutex>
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
    vst2abi::AEffect* get() const { return effect; }

    intptr_t dispatch (int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string stringOf (int32_t opcode, int32_t index = 0);
    intptr_t canDo (const char* capability);

    /** Opens, sets rate and block size and resumes. */
    void start (float sampleRate, int blockSize);
    /** Sends the events to the plug-in, then renders one block into the outputs. */
    void process (const std::vector<vst2abi::MidiEvent>& events, int numFrames);
    std::vector<std::vector<float>> outputs;

    std::vector<uint8_t> getChunk (bool isPreset = false);
    void setChunk (const std::vector<uint8_t>& chunk, bool isPreset = false);

    static vst2abi::MidiEvent midiEvent (int deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);

    /** One call the plug-in made to the host. */
    struct Call
    {
        int32_t opcode, index;
        float opt;
    };
    /** The calls received so far (from any thread), oldest first. */
    std::vector<Call> calls() const;
    void forgetCalls();

    /** Host-side time info answered to the time query. */
    vst2abi::TimeInfo timeInfo {};
    float sampleRate = 44100.0f;
    int blockSize = 512;
    bool offline = false;

private:
    static intptr_t hostCallback (vst2abi::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
    intptr_t answer (int32_t opcode, int32_t index, void* ptr, float opt);

    void* module = nullptr;
    vst2abi::AEffect* effect = nullptr;
    std::string loadError;
    bool opened = false;

    mutable std::mutex callsMutex;
    std::vector<Call> received;
};
