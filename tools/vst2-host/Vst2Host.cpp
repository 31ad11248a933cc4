/*
 * Loads a plug-in module, obtains its AEffect and turns the host's calls into dispatcher opcodes
 * and processReplacing calls. Traffic the other way enters through the static hostCallback, which
 * finds the right object and passes the request to answer, where it is recorded and replied to.
 * The order is construct, check isLoaded(), start, then process once per block; the destructor
 * undoes this in reverse. The call log is guarded by a mutex, while timeInfo, sampleRate and
 * blockSize are read by callbacks without one.
 */
#include "Vst2Host.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace
{
// The plug-in calls back before VSTPluginMain returns, when its AEffect has no
// user pointer yet.
Vst2Host* currentlyCreating = nullptr;

using EntryPoint = vst2abi::AEffect* (*) (vst2abi::HostCallback);
} // namespace

// Failures leave loadError set and effect null rather than throwing, so the destructor still runs
// and closes a module that did open.
Vst2Host::Vst2Host (const std::string& modulePath)
{
    // RTLD_NOW makes unresolved functions fail here with a message instead of at their first call;
    // RTLD_LOCAL keeps the module's symbols out of libraries loaded later.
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

    // Set only around the entry call, so hosts must be constructed one at a time.
    currentlyCreating = this;
    effect = entry (&Vst2Host::hostCallback);
    currentlyCreating = nullptr;

    if (effect == nullptr || effect->magic != vst2abi::effectMagic)
    {
        loadError = "VSTPluginMain returned no effect";
        // Clearing the pointer makes isLoaded() false and keeps the destructor from dispatching
        // through a struct that failed the magic check.
        effect = nullptr;
        return;
    }
    effect->user = this;

    timeInfo.sampleRate = sampleRate;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = vst2abi::timeFlags::tempoValid | vst2abi::timeFlags::timeSigValid;
}

Vst2Host::~Vst2Host()
{
    // Suspend comes before close, and dlclose last, because the dispatcher's code lives in the
    // module.
    if (effect != nullptr)
    {
        if (opened)
            dispatch (vst2abi::plug::mainsChanged, 0, 0);
        dispatch (vst2abi::plug::close);
    }
    if (module != nullptr)
        dlclose (module);
}

// Needs a loaded effect: there is no null check, so callers test isLoaded() first.
intptr_t Vst2Host::dispatch (int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string Vst2Host::stringOf (int32_t opcode, int32_t index)
{
    // Zero-filled, so a plug-in that writes nothing yields an empty string. The text and its
    // terminator have to fit in 256 bytes.
    char text[256] = {};
    dispatch (opcode, index, 0, text);
    return text;
}

intptr_t Vst2Host::canDo (const char* capability)
{
    return dispatch (vst2abi::plug::canDo, 0, 0, const_cast<char*> (capability));
}

void Vst2Host::start (float rate, int frames)
{
    // The fields change before the first dispatch, so a plug-in asking for rate or block size
    // while it opens already gets the new values.
    sampleRate = rate;
    blockSize = frames;
    timeInfo.sampleRate = rate;
    dispatch (vst2abi::plug::open);
    dispatch (vst2abi::plug::setSampleRate, 0, 0, nullptr, rate);
    dispatch (vst2abi::plug::setBlockSize, 0, frames);
    dispatch (vst2abi::plug::mainsChanged, 0, 1);
    opened = true;
}

void Vst2Host::process (const std::vector<vst2abi::MidiEvent>& events, int numFrames)
{
    // The event list ends in as many event pointers as it holds.
    std::vector<vst2abi::MidiEvent> copies (events);
    // Events already has two slots, so this leaves two spare: three events take 32 + 24 = 56 bytes
    // where 40 are used. Both the list and the copies live until the function returns, so the
    // pointers stay valid through the render.
    const size_t bytes = sizeof (vst2abi::Events) + sizeof (vst2abi::Event*) * copies.size();
    std::unique_ptr<uint8_t[]> storage (new uint8_t[bytes]());
    auto* list = reinterpret_cast<vst2abi::Events*> (storage.get());
    list->numEvents = (int32_t) copies.size();
    for (size_t i = 0; i < copies.size(); ++i)
        list->events[i] = reinterpret_cast<vst2abi::Event*> (&copies[i]);
    if (! copies.empty())
        dispatch (vst2abi::plug::processEvents, 0, 0, list);

    // Sized and zeroed afresh each block, so earlier samples are lost and pointers into outputs
    // must be taken after this line.
    outputs.assign ((size_t) effect->numOutputs, std::vector<float> ((size_t) numFrames, 0.0f));
    std::vector<float*> outputPointers;
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());
    std::vector<float> silence ((size_t) numFrames, 0.0f);
    // All inputs share one silent buffer, and at least one pointer exists even for a plug-in
    // without inputs.
    std::vector<float*> inputPointers ((size_t) std::max (1, (int) effect->numInputs), silence.data());

    effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), numFrames);
    // Advanced after rendering, so a time query during the block sees its first frame: 0, then 512
    // with 512-frame blocks.
    timeInfo.samplePos += numFrames;
}

std::vector<uint8_t> Vst2Host::getChunk (bool isPreset)
{
    void* data = nullptr;
    // The plug-in returns the size and puts the address of its own memory into data; the bytes are
    // copied out so the result doesn't depend on that memory.
    const auto size = dispatch (vst2abi::plug::getChunk, isPreset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*> (data);
    return { bytes, bytes + size };
}

void Vst2Host::setChunk (const std::vector<uint8_t>& chunk, bool isPreset)
{
    auto copy = chunk;
    dispatch (vst2abi::plug::setChunk, isPreset ? 1 : 0, (intptr_t) copy.size(), copy.data());
}

vst2abi::MidiEvent Vst2Host::midiEvent (int deltaFrames, uint8_t status, uint8_t data1, uint8_t data2)
{
    vst2abi::MidiEvent event {};
    event.type = vst2abi::midiEventType;
    event.byteSize = (int32_t) sizeof (vst2abi::MidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = (unsigned char) status;
    event.midiData[1] = (unsigned char) data1;
    event.midiData[2] = (unsigned char) data2;
    return event;
}

std::vector<Vst2Host::Call> Vst2Host::calls() const
{
    const std::lock_guard<std::mutex> lock (callsMutex);
    return received;
}

void Vst2Host::forgetCalls()
{
    const std::lock_guard<std::mutex> lock (callsMutex);
    received.clear();
}

intptr_t Vst2Host::hostCallback (vst2abi::AEffect* effect, int32_t opcode, int32_t index, intptr_t, void* ptr, float opt)
{
    // Callbacks made during creation fall back to currentlyCreating; with neither available, only
    // the version query gets a real answer.
    auto* host = effect != nullptr && effect->user != nullptr ? static_cast<Vst2Host*> (effect->user) : currentlyCreating;
    if (host == nullptr)
        return opcode == vst2abi::host::version ? 2400 : 0;
    return host->answer (opcode, index, ptr, opt);
}

intptr_t Vst2Host::answer (int32_t opcode, int32_t index, void* ptr, float opt)
{
    {
        // The inner scope releases the lock before the reply is worked out. Requests answered with
        // 0 are recorded too.
        const std::lock_guard<std::mutex> lock (callsMutex);
        received.push_back ({ opcode, index, opt });
    }

    namespace op = vst2abi::host;
    switch (opcode)
    {
        case op::version: return 2400;
        // Hands out the address of the member itself, so the plug-in reads the host's current
        // values and the object must stay in place.
        case op::getTime: return (intptr_t) &timeInfo;
        case op::getSampleRate: return (intptr_t) sampleRate;
        case op::getBlockSize: return blockSize;
        case op::getCurrentProcessLevel: return offline ? vst2abi::processLevelOffline : vst2abi::processLevelRealtime;
        case op::getVendorString: std::strcpy (static_cast<char*> (ptr), "Quillon test host"); return 1;
        case op::getProductString: std::strcpy (static_cast<char*> (ptr), "Vst2Host"); return 1;
        case op::sizeWindow: return 1;
        default: return 0;
    }
}
