// SPDX-License-Identifier: GPL-3.0-or-later
// The Standalone application: JUCE's own, except that its settings file is opened only when
// its path holds a regular file or nothing, that libjack's messages are dropped, and that it
// says so and stops when there is no display to open its window on.
#include "presets/RegularFile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <dlfcn.h>

#include <initializer_list>
#include <iostream>

namespace
{
void dropJackMessage (const char*)
{
}

/** The window's device list is ALSA's, and ALSA's "jack" device (Debian's libasound2-plugins,
    on most desktops) tries to reach a JACK server while the list is built: without a server,
    libjack prints ten error lines at every start. JUCE's own JACK support is off in this
    build, so those lines never concern the application. libjack is loaded here first and
    kept, so that ALSA's plug-in finds this very instance with its message handlers set;
    without libjack there is nothing to quiet. */
void quietJackMessages()
{
    void* jack = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (jack == nullptr)
        return;
    using SetHandler = void (*) (void (*) (const char*));
    for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (jack, name)))
            setHandler (dropJackMessage);
}

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Without an X server JUCE finds no display, and opening the window would crash.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::cerr << getApplicationName() << ": the Standalone needs a graphical display, and none was found "
                      << "(DISPLAY is unset or its X server cannot be reached). Start it from a desktop session; "
                      << "to process a file without a display, use dk-render.\n";
            setApplicationReturnValue (1);
            quit();
            return;
        }

        quietJackMessages();

        // JUCE's PropertiesFile opens its file with a blocking open(): a FIFO at the path would
        // keep the window from ever opening, a device would be read without end. The window
        // then keeps no settings and leaves that path alone.
        juce::PropertySet* settings = nullptr;
        if (RegularFile::isMissingOrRegular (options.getDefaultFile()))
            settings = properties.getUserSettings();

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings, false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A modal dialog must close before the application can quit: ask again shortly.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::PropertiesFile::Options options;
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
