// The one enable rule of the IM commands.
#include "ImCommandState.h"

bool im_command_enabled(int id, bool online)
{
    if (id == im_cmd::Login)
        return !online;
    if (id == im_cmd::Range || id == im_cmd::Chat)
        return online;
    return false;
}
