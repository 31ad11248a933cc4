#include "Vst2Host.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace
{
Vst2Host* currentlyCreating = nullptr;

using EntryPoint = AEffect* (*) (audioMasterCallback);
} // namespace

Vst2Host::Vst2Host (const std::string& modulePath)
{
    module = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        loadError = dlerror();
        return;
    }

    auto entry = reinterpret_cast<EntryPoint> (dlsym (module, "VSTPluginMain"));
    if (entry == nullptr)
    {
        loadError = "no VSTPluginMain";
        return;
    }

    currentlyCreating = this;
    effect = entry (reinterpret_cast<audioMasterCallback> (&Vst2Host::hostCallback));
    currentlyCreating = nullptr;

    if (effect == nullptr || effect->magic != kEffectMagic)
    {
        loadError = "VSTPluginMain returned no effect";
        effect = nullptr;
        return;
    }
    effect->user = this;

    timeInfo.sampleRate = sampleRate;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = (1 << 10) | (1 << 13); // tempo and time signature valid
}

Vst2Host::~Vst2Host()
{
    if (effect != nullptr)
    {
        if (opened)
            dispatch (effMainsChanged, 0, 0);
        dispatch (effClose);
    }
    if (module != nullptr)
        dlclose (module);
}

VstIntPtr Vst2Host::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string Vst2Host::stringOf (int opcode, int index)
{
    char text[256] = {};
    dispatch (opcode, index, 0, text);
    return text;
}

void Vst2Host::start (float rate, int frames)
{
    sampleRate = rate;
    blockSize = frames;
    timeInfo.sampleRate = rate;
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, rate);
    dispatch (effSetBlockSize, 0, frames);
    dispatch (effMainsChanged, 0, 1);
    opened = true;
}

void Vst2Host::process (const std::vector<VstMidiEvent>& events, int numFrames)
{
    // VstEvents ends in a flexible array of event pointers.
    std::vector<VstMidiEvent> copies (events);
    const size_t bytes = sizeof (VstEvents) + sizeof (VstEvent*) * (copies.size() + 1);
    std::unique_ptr<uint8_t[]> storage (new uint8_t[bytes]());
    auto* list = reinterpret_cast<VstEvents*> (storage.get());
    list->numEvents = (int) copies.size();
    for (size_t i = 0; i < copies.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*> (&copies[i]);
    if (! copies.empty())
        dispatch (effProcessEvents, 0, 0, list);

    outputs.assign ((size_t) effect->numOutputs, std::vector<float> ((size_t) numFrames, 0.0f));
    std::vector<float*> outputPointers;
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());
    std::vector<float> silence ((size_t) numFrames, 0.0f);
    std::vector<float*> inputPointers ((size_t) std::max (1, (int) effect->numInputs), silence.data());

    effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), numFrames);
    timeInfo.samplePos += numFrames;
}

std::vector<uint8_t> Vst2Host::getChunk (bool isPreset)
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*> (data);
    return { bytes, bytes + size };
}

void Vst2Host::setChunk (const std::vector<uint8_t>& chunk, bool isPreset)
{
    auto copy = chunk;
    dispatch (effSetChunk, isPreset ? 1 : 0, (VstIntPtr) copy.size(), copy.data());
}

VstMidiEvent Vst2Host::midiEvent (int deltaFrames, uint8_t status, uint8_t data1, uint8_t data2)
{
    VstMidiEvent event {};
    event.type = kVstMidiType;
    event.byteSize = (int) sizeof (VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = (unsigned char) status;
    event.midiData[1] = (unsigned char) data1;
    event.midiData[2] = (unsigned char) data2;
    return event;
}

VstIntPtr VSTCALLBACK Vst2Host::hostCallback (AEffect* effect, int opcode, int, VstIntPtr, void* ptr, float)
{
    auto* host = effect != nullptr && effect->user != nullptr ? static_cast<Vst2Host*> (effect->user) : currentlyCreating;

    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetTime: return host != nullptr ? (VstIntPtr) &host->timeInfo : 0;
        case audioMasterGetSampleRate: return host != nullptr ? (VstIntPtr) host->sampleRate : 44100;
        case audioMasterGetBlockSize: return host != nullptr ? host->blockSize : 512;
        case audioMasterGetCurrentProcessLevel: return host != nullptr && host->offline ? 4 : 2;
        case audioMasterGetVendorString: std::strcpy (static_cast<char*> (ptr), "Quillon test host"); return 1;
        case audioMasterGetProductString: std::strcpy (static_cast<char*> (ptr), "Vst2Host"); return 1;
        default: return 0;
    }
}
