// Sounds are events: "sound: NAME gain=G pitch=P [pos=(x,y,z)] [object=ID] [to=PLAYER]
// max_hear_distance=D [loop]".
#include "engine/core/serialize.h"
#include "engine/forms/form_area.h"
#include "engine/server/internals.h"

namespace tv {

// An empty name or an absent addressee gives 0, with no event and no handle used up; real handles
// count up from 1.
int Server::sound_play(const SoundSpec& spec, const SoundParams& params) {
    if (spec.name.empty()) return 0;
    if (!params.to_player.empty() && !get_player(params.to_player)) return 0;
    // The two gains multiply, so 1.0 and 0.5 are written as gain=0.5, while pitch comes from the
    // spec alone.
    std::string text = spec.name + " gain=" + format_number(spec.gain * params.gain) +
                       " pitch=" + format_number(spec.pitch);
    if (params.pos) text += " pos=" + pos_to_string(*params.pos);
    // Object id 0 stands for no object.
    if (params.object) text += " object=" + std::to_string(params.object);
    if (!params.to_player.empty()) text += " to=" + params.to_player;
    text += " max_hear_distance=" + format_number(params.max_hear_distance);
    if (params.loop) text += " loop";
    emit("sound", text);
    return form_area(*this).next_sound_handle++;
}

}  // namespace tv
