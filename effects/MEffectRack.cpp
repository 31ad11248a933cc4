#include "effects/MEffectRack.h"

// Placeholder chain until the effect stages exist: every stage is off.
MEffectRack::MEffectRack() = default;
MEffectRack::~MEffectRack() = default;

void MEffectRack::configure (MInstrumentParams&) {}
void MEffectRack::prepare (double) {}
void MEffectRack::setTempo (float, int32_t) {}
void MEffectRack::processSample (float&, float&) {}
void MEffectRack::processBlock (float*, float*, int) {}
