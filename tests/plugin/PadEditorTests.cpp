#include "plugin/EditorZoom.h"
#include "plugin/Params.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Presets.h"
#include "tests/support/ObsidianColours.h"
#include "ui/MeterComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// Readable failure messages.
template <typename ValueType>
void PrintTo (const Rectangle<ValueType>& rectangle, std::ostream* os)
{
    *os << rectangle.toString();
}
} // namespace juce

namespace
{
// The knobs' parameters in grid order.
const char* const knobParameters[] { Params::bright, Params::motion, Params::shimmer, Params::odd, Params::attack,
                                     Params::release, Params::space, Params::drive, Params::volume };

// The editor's widgets, wherever they sit inside it (its zoom puts them in a scaled holder).
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        else
            for (auto* inner : childrenOfType<Type> (*child))
                found.push_back (inner);
    }
    return found;
}

template <typename Type>
Type& onlyChild (juce::Component& parent)
{
    const auto found = childrenOfType<Type> (parent);
    EXPECT_EQ (found.size(), 1u);
    return *found.at (0);
}

class ParameterChangeCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++changes; }

    int changes = 0;
};

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             buttons,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             false };
}

// Takes the place of the editor's image cache to note every area of it asked to be repainted,
// by the editor itself or by any child.
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        wholeWindow = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    bool nothing() const { return ! wholeWindow && areas.isEmpty(); }
    void clear()
    {
        wholeWindow = false;
        areas.clear();
    }

    bool wholeWindow = false;
    juce::RectangleList<int> areas;
};

// A host's audio thread: a note, then blocks one after another until it is destroyed.
class AudioLoop
{
public:
    AudioLoop (PadProcessor& processor, int blockSize)
        : thread ([this, &processor, blockSize] { run (processor, blockSize); })
    {
    }

    ~AudioLoop()
    {
        running = false;
        thread.join();
    }

    int blocks() const { return blocksDone; }

    // Waits until more than `count` blocks have been processed; false if that takes a minute.
    bool waitForBlocksBeyond (int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        while (blocksDone <= count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        return true;
    }

private:
    void run (PadProcessor& processor, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
        while (running)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
            ++blocksDone;
        }
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    std::thread thread;
};
} // namespace

class PadEditorTest : public ::testing::Test
{
protected:
    void openEditor() { editor.reset (processor.createEditorIfNeeded()); }

    std::vector<zel::ui::LabeledKnob*> knobs() { return childrenOfType<zel::ui::LabeledKnob> (*editor); }
    zel::ui::PresetBox& presetBox() { return onlyChild<zel::ui::PresetBox> (*editor); }
    zel::ui::MeterComponent& meter() { return onlyChild<zel::ui::MeterComponent> (*editor); }
    PadKeyboard& padKeyboard() { return onlyChild<PadKeyboard> (*editor); }
    juce::MidiKeyboardComponent& keyboard() { return onlyChild<juce::MidiKeyboardComponent> (*editor); }

    void expectKnobsShow (const Presets::Preset& preset)
    {
        const auto all = knobs();
        ASSERT_EQ (all.size(), std::size (knobParameters));
        for (const auto& [id, value] : preset.values)
        {
            const auto match = std::find_if (std::begin (knobParameters), std::end (knobParameters), [&id = id] (const char* p) { return id == p; });
            const auto index = static_cast<size_t> (std::distance (std::begin (knobParameters), match));
            ASSERT_LT (index, all.size()) << id;
            EXPECT_NEAR (processor.apvts.getRawParameterValue (id)->load(), value, 1.0e-3f) << preset.name << " " << id;
            EXPECT_NEAR (all[index]->slider.getValue(), value, 1.0e-3) << preset.name << " " << id;
        }
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Where a widget lies in the window, at 100 %.
    juce::Rectangle<int> inWindow (juce::Component& widget) { return editor->getLocalArea (&widget, widget.getLocalBounds()); }

    PadProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (PadEditorTest, LaysOutTheWindow)
{
    openEditor();
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 720, 400));

    EXPECT_EQ (inWindow (presetBox()), juce::Rectangle<int> (546, 32, 152, 28));
    EXPECT_EQ (inWindow (meter()), juce::Rectangle<int> (438, 24, 52, 44));
    EXPECT_EQ (padKeyboard().getBounds(), juce::Rectangle<int> (18, 314, 684, 62));
    EXPECT_EQ (keyboard().getBounds(), padKeyboard().getLocalBounds());

    struct Place
    {
        const char* caption;
        int x;
        int y;
    };

    const Place places[] {
        { "BRIGHT", 18, 80 },
        { "MOTION", 104, 80 },
        { "SHIMMER", 190, 80 },
        { "ODD/EVEN", 276, 80 },
        { "ATK", 362, 80 },
        { "REL", 448, 80 },
        { "SPACE", 534, 80 },
        { "DRIVE", 18, 170 },
        { "VOLUME", 104, 170 },
    };

    const auto all = knobs();
    ASSERT_EQ (all.size(), std::size (places));
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& knob = *all[i];
        const auto& place = places[i];
        EXPECT_EQ (knob.label.getText(), place.caption);
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (place.x, place.y, 86, 90)) << place.caption;
        EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 86, 16)) << place.caption;
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 16, 86, 74)) << place.caption;

        const auto textBox = knob.slider.getLookAndFeel().getSliderLayout (knob.slider).textBoxBounds;
        EXPECT_EQ (textBox.getHeight(), 16) << place.caption;
        EXPECT_EQ (textBox.getBottom(), 74) << place.caption;
    }

    // B0 mostly under the left scroll arrow; C1, the first whole key, next to it.
    auto& keys = keyboard();
    EXPECT_EQ (keys.getKeyWidth(), 20.0f);
    EXPECT_EQ (keys.getLowestVisibleKey(), 35);
    EXPECT_EQ (keys.getKeyStartPosition (36), 20.0f);
}

// The framework draws its scroll arrows over the end keys: a label there came out clipped
// ("C1" as "1"). A key under an arrow now has none; every other C keeps its label.
TEST_F (PadEditorTest, NoKeyboardLabelLiesUnderAScrollArrow)
{
    openEditor();
    auto& labelled = padKeyboard();
    auto& keys = keyboard();
    EXPECT_EQ (labelled.getLabel (36), "C1");
    EXPECT_EQ (labelled.getLabel (38), "");
    EXPECT_TRUE (labelled.isUnderScrollArrow (35));

    for (const int lowest : { 0, 24, 35, 36, 48, 60, 93 })
    {
        keys.setLowestVisibleKey (lowest);
        int labels = 0;
        for (int note = 0; note < 128; note += 12)
        {
            const auto key = keys.getRectangleForKey (note);
            if (key.getRight() <= 0.0f || key.getX() >= static_cast<float> (keys.getWidth()))
                continue;
            const auto text = labelled.getLabel (note);
            EXPECT_EQ (text.isEmpty(), labelled.isUnderScrollArrow (note)) << "lowest " << lowest << ", note " << note;
            labels += text.isNotEmpty() ? 1 : 0;
        }
        EXPECT_GE (labels, 4) << "lowest " << lowest;
    }

    // Drawn over the keys: below the black keys, C1 differs from its unlabelled neighbour D1
    // only on the label's line.
    keys.setLowestVisibleKey (35);
    const auto image = labelled.createComponentSnapshot (labelled.getLocalBounds(), true, 1.0f);
    const auto c1 = keys.getRectangleForKey (36).toNearestInt();
    const auto d1 = keys.getRectangleForKey (38).toNearestInt();
    int inked = 0;
    for (int y = static_cast<int> (std::ceil (keys.getBlackNoteLength())); y < c1.getHeight(); ++y)
        for (int x = 2; x < c1.getWidth() - 2; ++x)
            if (image.getPixelAt (c1.getX() + x, y) != image.getPixelAt (d1.getX() + x, y))
            {
                EXPECT_GE (y, c1.getBottom() - 16) << "ink above the label's line";
                ++inked;
            }
    EXPECT_GT (inked, 10) << "no C1 drawn";
}

TEST_F (PadEditorTest, OpensOnTheCurrentProgramWithoutChangingAnything)
{
    processor.setCurrentProgram (2);
    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back (parameter->getValue());

    ParameterChangeCounter counter;
    processor.addListener (&counter);
    openEditor();
    processor.removeListener (&counter);

    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[static_cast<int> (i)]->getValue(), before[i]) << i;

    // The programs, then (no presets of the user's yet) saving and deleting.
    auto& box = presetBox();
    const auto& presets = Presets::getFactoryPresets();
    ASSERT_EQ (box.getNumItems(), static_cast<int> (presets.size()) + 2);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (static_cast<int> (i)), presets[i].name);
        EXPECT_EQ (box.getItemId (static_cast<int> (i)), static_cast<int> (i) + 1);
    }
    EXPECT_EQ (box.getItemText (4), juce::String::fromUTF8 ("Save as\u2026"));
    EXPECT_EQ (box.getItemText (5), juce::String::fromUTF8 ("Delete\u2026"));
    EXPECT_FALSE (box.isItemEnabled (box.getItemId (5)));
    EXPECT_EQ (box.getText(), "Bright Halo");
}

TEST_F (PadEditorTest, ChoosingAPresetSelectsItsProgram)
{
    processor.setCurrentProgram (2);
    openEditor();

    presetBox().setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 1);
    expectKnobsShow (Presets::getFactoryPresets()[1]);
}

// The box says what sounds: a program the host selects shows in it as the knobs move, and a
// knob moved away from the program marks it.
TEST_F (PadEditorTest, HostProgramChangeMovesTheKnobsAndThePresetBox)
{
    processor.setCurrentProgram (0);
    openEditor();

    processor.setCurrentProgram (3);
    expectKnobsShow (Presets::getFactoryPresets()[3]);
    EXPECT_EQ (presetBox().getText(), "Slow Breath");

    knobs()[1]->slider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_EQ (presetBox().getText(), "Slow Breath *");
    // Space is no part of the program: moving it leaves the program's sound as it was.
    knobs()[1]->slider.setValue (0.9, juce::sendNotificationSync);
    knobs()[6]->slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (presetBox().getText(), "Slow Breath");
}

// A new instance plays the defaults, which are no program's: the box names none until one is
// chosen, and a saved state put back makes it name none again.
TEST_F (PadEditorTest, PresetBoxNamesAProgramOnlyWhenItsValuesWereApplied)
{
    const auto expectNoProgramNamed = [this] {
        openEditor();
        EXPECT_EQ (presetBox().getSelectedId(), 0);
        EXPECT_EQ (presetBox().getTextWhenNothingSelected(), juce::String::fromUTF8 ("\u2014"));
        editor.reset();
    };

    expectNoProgramNamed();
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    openEditor();
    presetBox().choose (1);
    expectKnobsShow (Presets::getFactoryPresets()[0]);
    EXPECT_EQ (presetBox().getText(), "Living Pad");
    editor.reset();

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    expectNoProgramNamed();
}

TEST_F (PadEditorTest, ChoosingTheShownProgramAppliesItAgain)
{
    processor.setCurrentProgram (1);
    openEditor();
    auto& motion = *processor.apvts.getParameter (Params::motion);
    motion.setValueNotifyingHost (0.0f);

    ParameterChangeCounter counter;
    processor.addListener (&counter);
    presetBox().choose (2);
    processor.removeListener (&counter);

    EXPECT_GT (counter.changes, 0);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    expectKnobsShow (Presets::getFactoryPresets()[1]);
}

// The zoom scales the whole 720 x 400 layout, on top of the host's scale, and is kept for the
// windows opened after it.
TEST_F (PadEditorTest, ZoomScalesTheWindowAndIsRememberedForNewWindows)
{
    ASSERT_FALSE (EditorZoom::settingsFile().exists()) << "tests run with a scratch home";
    openEditor();
    auto& pad = dynamic_cast<PadEditor&> (*editor);
    EXPECT_EQ (pad.getZoomPercent(), 100);

    // Chosen from the background's menu, where the current step is ticked.
    const auto chooseFromMenu = [&pad] (const juce::String& text) {
        juce::StringArray ticked;
        std::function<void()> action;
        const auto menu = pad.createZoomMenu();
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();
            if (item.isTicked)
                ticked.add (item.text);
            if (item.text == text)
                action = item.action;
        }
        EXPECT_EQ (ticked, juce::StringArray { juce::String (pad.getZoomPercent()) + " %" });
        ASSERT_TRUE (action != nullptr) << text;
        action();
    };
    chooseFromMenu ("150 %");
    EXPECT_EQ (pad.getZoomPercent(), 150);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1080, 600));
    // The same layout, every widget where it was at 100 %, scaled.
    EXPECT_EQ (editor->getLocalArea (&presetBox(), presetBox().getLocalBounds()), juce::Rectangle<int> (819, 48, 228, 42));

    // A host's scale multiplies the zoom.
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 2160, 1200));

    pad.setZoomPercent (133);
    EXPECT_EQ (pad.getZoomPercent(), 150);
    editor.reset();

    openEditor();
    EXPECT_EQ (dynamic_cast<PadEditor&> (*editor).getZoomPercent(), 150);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1080, 600));

    // A zoom for one window alone, as the app opens on a small screen, is not kept; chosen from
    // the menu while the window shows it, it is.
    dynamic_cast<PadEditor&> (*editor).showAtZoom (125);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
    EXPECT_EQ (EditorZoom::load(), 150);
    dynamic_cast<PadEditor&> (*editor).setZoomPercent (125);
    EXPECT_EQ (EditorZoom::load(), 125);
    ASSERT_TRUE (EditorZoom::save (150));
    editor.reset();

    // A kept value that is no step, or a file that is no setting, opens at 100 %.
    for (const char* kept : { "<ZELPAD_EDITOR zoom=\"900\"/>", "not a setting" })
    {
        ASSERT_TRUE (EditorZoom::settingsFile().replaceWithText (kept));
        openEditor();
        EXPECT_EQ (dynamic_cast<PadEditor&> (*editor).getZoomPercent(), 100) << kept;
        editor.reset();
    }
    ASSERT_TRUE (EditorZoom::settingsFile().deleteFile());
}

// The size in pixels of the menu window that `open` shows, which it leaves closed again.
juce::Rectangle<int> shownMenu (const std::function<void()>& open)
{
    auto& desktop = juce::Desktop::getInstance();
    std::vector<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.push_back (desktop.getComponent (i));

    open();
    juce::Rectangle<int> size;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); std::find (before.begin(), before.end(), window) == before.end() && window->getName() == "menu")
            if (auto* peer = window->getPeer())
                size = peer->getBounds().withZeroOrigin();
    juce::PopupMenu::dismissAllActiveMenus();
    return size;
}

// A menu or a dialog is drawn at the window's zoom: at 200 % every one of them is twice the
// size in pixels it is at 100 %.
TEST_F (PadEditorTest, MenusAndDialogsAreDrawnAtTheZoom)
{
    ASSERT_FALSE (EditorZoom::settingsFile().exists()) << "tests run with a scratch home";

    struct Sizes
    {
        juce::Rectangle<int> zoomMenu, presetMenu, saveDialog;
    };
    const auto sizesAt = [this] (int percent) {
        openEditor();
        auto& pad = dynamic_cast<PadEditor&> (*editor);
        pad.setZoomPercent (percent);
        editor->addToDesktop (0);
        editor->setVisible (true);

        Sizes sizes;
        sizes.zoomMenu = shownMenu ([&pad] {
            pad.mouseDown (mouseEventAt (pad, { 10.0f, 200.0f }, juce::ModifierKeys::rightButtonModifier));
        });
        sizes.presetMenu = shownMenu ([this] { presetBox().showPopup(); });

        auto& box = presetBox();
        for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next();)
            if (items.getItem().text.startsWith ("Save as"))
                box.choose (items.getItem().itemID);
        const auto dialogs = childrenOfType<juce::AlertWindow> (*editor);
        EXPECT_EQ (dialogs.size(), 1u);
        if (! dialogs.empty())
        {
            sizes.saveDialog = editor->getLocalArea (dialogs.front(), dialogs.front()->getLocalBounds()).withZeroOrigin();
            dialogs.front()->exitModalState (0);
        }
        editor.reset();
        return sizes;
    };

    const auto unzoomed = sizesAt (100);
    const auto zoomed = sizesAt (200);
    ASSERT_TRUE (EditorZoom::settingsFile().deleteFile());

    const std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> cases[] {
        { "the zoom menu", { unzoomed.zoomMenu, zoomed.zoomMenu } },
        { "the preset menu", { unzoomed.presetMenu, zoomed.presetMenu } },
        { "the Save as dialog", { unzoomed.saveDialog, zoomed.saveDialog } },
    };
    for (const auto& [what, size] : cases)
    {
        const auto& [atHundred, atTwoHundred] = size;
        ASSERT_FALSE (atHundred.isEmpty()) << what << " was not shown";
        EXPECT_NEAR (atTwoHundred.getWidth(), 2 * atHundred.getWidth(), 2) << what << ": " << atHundred.toString() << " at 100 %";
        EXPECT_NEAR (atTwoHundred.getHeight(), 2 * atHundred.getHeight(), 2) << what << ": " << atHundred.toString() << " at 100 %";
    }
}

TEST_F (PadEditorTest, PaintsTheThemeAndTheKnobs)
{
    // Every knob at its own position, from 0.1 to 0.9 of its sweep.
    for (size_t i = 0; i < std::size (knobParameters); ++i)
        processor.apvts.getParameter (knobParameters[i])->setValueNotifyingHost (0.1f * static_cast<float> (i + 1));
    openEditor();
    const auto image = snapshot();

    for (const auto& corner : { juce::Point<int> (1, 1), { 718, 1 }, { 1, 398 }, { 718, 398 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), obsidian::background) << corner.toString();

    // The header's texts show in their colours, so their fonts were found. The
    // thin subtitle covers no pixel completely: it only comes close.
    const auto contains = [&image] (juce::Rectangle<int> area, juce::Colour colour, int tolerance) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (std::abs (pixel.getRed() - colour.getRed()) <= tolerance
                    && std::abs (pixel.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (pixel.getBlue() - colour.getBlue()) <= tolerance)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE (contains ({ 20, 16, 60, 14 }, obsidian::accent, 0));
    EXPECT_TRUE (contains ({ 20, 28, 380, 30 }, obsidian::text, 0));
    EXPECT_TRUE (contains ({ 20, 58, 380, 16 }, obsidian::textFaint, 8));

    // Below the header, near the centre of the teal glow.
    const auto glow = image.getPixelAt (360, 76);
    EXPECT_GE (glow.getGreen() - glow.getRed(), 8) << glow.toDisplayString (true);

    for (auto* knob : knobs())
    {
        auto& slider = knob->slider;
        const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds + slider.getBoundsInParent().getPosition()
            + knob->getBoundsInParent().getPosition();
        const auto inner = area.toFloat().reduced (6.0f);
        const float radius = juce::jmin (inner.getWidth(), inner.getHeight()) * 0.5f;
        const auto centre = inner.getCentre();
        const float lineW = radius * 0.16f;
        const float arcRadius = radius - lineW * 0.5f;
        const float bodyRadius = radius - 1.7f * lineW;

        const auto rotary = slider.getRotaryParameters();
        const auto position = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
        const float angle = rotary.startAngleRadians + position * (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto pixelAt = [&] (float direction, float distance) {
            return image.getPixelAt (static_cast<int> (std::floor (centre.x + distance * std::sin (direction))),
                                     static_cast<int> (std::floor (centre.y - distance * std::cos (direction))));
        };

        const auto caption = knob->label.getText();
        EXPECT_EQ (pixelAt (0.0f, 0.0f), obsidian::knobBody) << caption;
        EXPECT_EQ (pixelAt (angle - 0.15f, arcRadius), obsidian::accent) << caption;
        EXPECT_EQ (pixelAt (angle + 0.4f, arcRadius), obsidian::track) << caption;
        // The pointer is about two pixels wide here: it dominates the pixel on its axis.
        EXPECT_GT (pixelAt (angle, 0.64f * bodyRadius).getRed(), 0xc0) << caption;
    }
}

// An open window at rest draws nothing; a moving level repaints the meter and nothing else, and
// once the bar has settled the meter rests too.
TEST_F (PadEditorTest, OnlyTheMeterRepaintsAndOnlyWhileItsBarMoves)
{
    openEditor();
    editor->setVisible (true);
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    // Attaching it asks for one repaint of its own.
    recorder->clear();
    const auto meterArea = meter().getBounds();
    const auto tick = [this] (float level, int times) {
        processor.outputLevel = level;
        for (int i = 0; i < times; ++i)
            meter().timerCallback();
    };

    tick (0.0f, 100);
    EXPECT_TRUE (recorder->nothing()) << recorder->areas.getBounds().toString();

    tick (0.5f, 1);
    EXPECT_FALSE (recorder->nothing());
    recorder->clear();
    tick (0.5f, 100);
    EXPECT_TRUE (recorder->nothing()) << "a steady level";

    tick (0.0f, 300);
    EXPECT_FALSE (recorder->wholeWindow);
    EXPECT_TRUE (meterArea.contains (recorder->areas.getBounds())) << recorder->areas.getBounds().toString();
    recorder->clear();
    tick (0.0f, 100);
    EXPECT_TRUE (recorder->nothing()) << "the bar has fallen";
}

TEST_F (PadEditorTest, MeterBarTurnsHotNearFullScale)
{
    const std::pair<float, juce::Colour> cases[] { { 1.0f, obsidian::hot }, { 0.5f, obsidian::accent } };

    for (const auto& [level, colour] : cases)
    {
        openEditor();
        processor.outputLevel = level;
        meter().timerCallback();

        // Near the bottom of the meter's well, which spans y = 26 to 51 in the window.
        EXPECT_EQ (snapshot().getPixelAt (464, 49), colour) << "level " << level;
        editor.reset();
    }
}

TEST_F (PadEditorTest, ClickedKeySoundsInTheNextBlock)
{
    openEditor();
    // On screen, as in a host's window: the keyboard only takes clicks where it can be seen.
    editor->setVisible (true);
    editor->addToDesktop (0);
    auto& keys = keyboard();
    const auto key = keys.getRectangleForKey (60);
    const juce::Point<float> position (key.getCentreX(), key.getBottom() - 4.0f);
    ASSERT_EQ (keys.getNoteAndVelocityAtPosition (position).note, 60);

    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    keys.mouseDown (mouseEventAt (keys, position));
    processor.processBlock (buffer, midi);

    bool noteOn = false;
    for (const auto metadata : midi)
        noteOn = noteOn || (metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 60);
    EXPECT_TRUE (noteOn);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);

    midi.clear();
    keys.mouseUp (mouseEventAt (keys, position));
    processor.processBlock (buffer, midi);

    bool noteOff = false;
    for (const auto metadata : midi)
        noteOff = noteOff || (metadata.getMessage().isNoteOff() && metadata.getMessage().getNoteNumber() == 60);
    EXPECT_TRUE (noteOff);
    processor.releaseResources();
}

TEST_F (PadEditorTest, OpensAndClosesWhileAudioRuns)
{
    constexpr int blockSize = 256;
    processor.prepareToPlay (48000.0, blockSize);

    {
        AudioLoop audio (processor, blockSize);
        ASSERT_TRUE (audio.waitForBlocksBeyond (0)) << "the audio thread processed no block in a minute";

        for (int i = 0; i < 200; ++i)
        {
            openEditor();
            const auto blocksBefore = audio.blocks();
            meter().timerCallback();
            if (i % 20 == 0)
                snapshot();
            // However the threads are scheduled, every editor meets the audio: of two more
            // blocks, the second runs from start to end while this one is open.
            ASSERT_TRUE (audio.waitForBlocksBeyond (blocksBefore + 1)) << "editor " << i << ": no block in a minute";
            editor.reset();
        }
    }

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_GT (processor.outputLevel.load(), 0.0f);
}
