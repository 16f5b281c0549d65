#pragma once
// The circuit core's public interface, for device packages.
#include "mods/duroruze/duroruze/src/device.h"
#include "mods/duroruze/duroruze/src/devices.h"
#include "mods/duroruze/duroruze/src/network.h"
#include "mods/duroruze/duroruze/src/presets.h"
#include "mods/duroruze/duroruze/src/queue.h"
#include "mods/duroruze/duroruze/src/rules.h"
#include "mods/duroruze/duroruze/src/services.h"
#include "mods/duroruze/duroruze/src/settings.h"
#include "mods/duroruze/duroruze/src/values.h"
#include "mods/duroruze/duroruze/src/wires.h"
