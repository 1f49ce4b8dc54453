// Built into the Standalone application only. Its audio device list is ALSA's, and ALSA's
// "jack" device (Debian's libasound2-plugins, on most desktops) tries to reach a JACK server
// while the list is built: without a server, libjack prints ten error lines at every start.
// JUCE's own JACK support is off in this build, so those lines never concern the
// application; libjack's message handlers are set to drop them before ALSA loads it.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
void dropJackMessage (const char*)
{
}

struct QuietJackMessages
{
    QuietJackMessages()
    {
        // Kept loaded for the life of the process, so that ALSA's plug-in finds this very
        // instance of libjack, handlers set. Without libjack there is nothing to silence.
        void* jack = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (jack == nullptr)
            return;
        using SetHandler = void (*) (void (*) (const char*));
        for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (jack, name)))
                setHandler (dropJackMessage);
    }
};

const QuietJackMessages quietJackMessages;
} // namespace
