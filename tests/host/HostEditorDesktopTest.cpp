// SPDX-License-Identifier: GPL-3.0-or-later
// Fences an editor that a host cannot show: the built VST3 and LV2 put their editor's own
// window, at full size, into a host's window on a real display, paint it, and close in a
// host's order without an X error.
#include "PluginHost.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xlibint.h> // the connection's resource mask tells whose window is whose

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct Format
{
    const char* name;
    const char* path;
    // JUCE's LV2 host sometimes leaves its inner embedding window at 1x1 (it misses the
    // plug-in window's size when the two X connections' events cross), which hides the
    // painted editor: what the display shows is checked only where the host sizes it.
    bool hostShowsAllOfIt;
};

class HostEditorDesktop : public ::testing::TestWithParam<Format>
{
};

struct XErrorSeen
{
    int code;
    int request;
    unsigned long resource;
};

std::mutex xErrorsLock;
std::vector<XErrorSeen> xErrors;

int recordXError (Display*, XErrorEvent* event)
{
    const std::scoped_lock lock (xErrorsLock);
    xErrors.push_back ({ event->error_code, event->request_code, event->resourceid });
    return 0;
}

std::vector<XErrorSeen> takeXErrors()
{
    const std::scoped_lock lock (xErrorsLock);
    return std::exchange (xErrors, {});
}

/** Host toolkits report an X error and go on, where Xlib's default handler ends the process.
    JUCE puts in its lenient handler only when it runs as an application of its own, never in
    a process like this one; and with no window manager it names atoms that only a window
    manager creates (WM_PROTOCOLS, _NET_WM_STATE) as None, which X answers with BadAtom. */
void recordXErrorsLikeAHostToolkit()
{
    static const bool installed = [] {
        XSetErrorHandler (recordXError);
        return true;
    }();
    juce::ignoreUnused (installed);
}

bool isMissingWindowManagerAtom (const XErrorSeen& e)
{
    return e.code == BadAtom && e.resource == None;
}

/** Dispatches every message queued so far (the queue is first in, first out). JUCE's X
    embedding answers a window's ConfigureNotify with a call-back that holds the bare
    component: it must have run before the editor goes, or it runs on a deleted one. */
void dispatchQueuedMessages()
{
    dktest::pumpMessages (100); // X events still on the connection become messages first
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    dktest::pumpMessagesUntil (*reached, 3000);
}

/** The size of the largest mapped window inside window that another X client (the plug-in)
    made; empty when there is none. */
juce::Rectangle<int> largestForeignWindowInside (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto ownerMask = ~(XID) display->resource_mask;
    const auto hostClient = window & ownerMask;
    juce::Rectangle<int> largest;
    std::vector<::Window> pending { window };
    while (! pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            continue;
        for (unsigned int i = 0; i < count; ++i)
        {
            pending.push_back (children[i]);
            XWindowAttributes attributes {};
            if ((children[i] & ownerMask) != hostClient && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable && attributes.width * attributes.height > largest.getWidth() * largest.getHeight())
                largest = { attributes.width, attributes.height };
        }
        if (children != nullptr)
            XFree (children);
    }
    XCloseDisplay (display);
    return largest;
}

/** The distinct colours the display shows of a window, its children included (up to 64);
    none while it is not mapped. */
size_t coloursShown (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;
    std::set<unsigned long> colours;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        if (auto* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                     AllPlanes, ZPixmap))
        {
            for (int y = 0; y < attributes.height && colours.size() < 64; y += 3)
                for (int x = 0; x < attributes.width && colours.size() < 64; x += 3)
                    colours.insert (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
    }
    XCloseDisplay (display);
    return colours.size();
}
} // namespace

TEST_P (HostEditorDesktop, ShowsPaintsAndCloses)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        if (juce::SystemStats::getEnvironmentVariable ("DK_REQUIRE_DISPLAY", {}).isNotEmpty())
            FAIL() << "no display";
        GTEST_SKIP() << "needs a display (ctest runs it under xvfb-run)";
    }
    recordXErrorsLikeAHostToolkit();
    takeXErrors();

    juce::String error;
    auto plugin = PluginHost::load (juce::File (GetParam().path), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

        // The plug-in's window at the editor's size; an unpainted window shows one colour,
        // the whole editor dozens.
        const auto wanted = peer->getBounds() * peer->getPlatformScaleFactor();
        juce::Rectangle<int> pluginWindow;
        size_t colours = 0;
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while ((pluginWindow.getWidth() < wanted.getWidth() || pluginWindow.getHeight() < wanted.getHeight()
                || (GetParam().hostShowsAllOfIt && colours < 32))
               && juce::Time::getMillisecondCounter() < end)
        {
            dktest::pumpMessages (50);
            pluginWindow = largestForeignWindowInside (window);
            colours = coloursShown (window);
        }
        EXPECT_GE (pluginWindow.getWidth(), wanted.getWidth());
        EXPECT_GE (pluginWindow.getHeight(), wanted.getHeight());
        if (GetParam().hostShowsAllOfIt)
        {
            EXPECT_GE (colours, 32u);
        }

        // A host lets the plug-in take its view down before it closes the window around it.
        dispatchQueuedMessages();
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        dktest::pumpMessages (100);
    }

    for (const auto& e : takeXErrors())
        EXPECT_TRUE (isMissingWindowManagerAtom (e))
            << "X error " << e.code << " on request " << e.request << " for 0x" << std::hex << e.resource;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditorDesktop,
                          ::testing::Values (Format { "VST3", DK_VST3_PATH, true }, Format { "LV2", DK_LV2_PATH, false }),
                          [] (const auto& info) { return std::string (info.param.name); });
