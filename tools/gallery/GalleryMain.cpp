// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every registered view state at the three editor heights into PNG files, contact
// sheets of at most 10,000 pixels' height and an index page of them.
// Usage: dk_gallery <output folder> [name filter]
#include "Gallery.h"

#include "core/processor/PitchProcessor.h"
#include "presets/PresetFolders.h"
#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

#include <cstdlib>
#include <iostream>

namespace gallery
{
// The groups live in a function-local static that is built on the first call, so Registrar objects
// in any file can push into it during static initialisation, whichever file the runtime
// initialises first.
std::vector<Group>& registry()
{
    static std::vector<Group> groups;
    return groups;
}

Context::Context (float height) : editorHeight (height) {}
Context::~Context() = default;

// Creates one processor per context on the first request. Every later entry drawn at the same
// height gets that same processor, so parameter values one entry leaves behind are where the next
// entry at that height starts. If no entry asks, none is created.
PitchProcessor& Context::getProcessor()
{
    if (processor == nullptr)
        processor = std::make_unique<PitchProcessor>();
    return *processor;
}
} // namespace gallery

namespace
{
// Index i here matches Rendered::images[i], column i of each sheet and contexts[i] in main.
constexpr int editorHeights[] = { 295, 590, 708 };

struct Rendered
{
    juce::String group;
    juce::String name;
    // One image per editor height, in editorHeights order. An image is invalid when the entry's
    // factory returned nothing.
    juce::Image images[3];
};

// Lowercases the text, turns spaces and the listed path and shell characters into underscores,
// then drops everything outside a-z, 0-9, underscore, hyphen and dot. For example "save as, named"
// becomes "save_as,_named" and then "save_as_named". Different names can map to the same file
// name.
juce::String fileNameFor (const juce::String& text)
{
    return text.toLowerCase().replaceCharacters (" /|\\:*?\"<>", "__________").retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_-.");
}

juce::Image renderEntry (const gallery::Entry& entry, int editorHeight, gallery::Context& context)
{
    // If EditorLayoutMetrics::designHeight is 590, height 295 gives scale 0.5, so an 80 by 30
    // entry draws at 40 by 15. The casts truncate, and jmax keeps each side at least one pixel so
    // the image is never empty.
    const auto scale = (float) editorHeight / (float) EditorLayoutMetrics::designHeight;
    const auto width = juce::jmax (1, (int) ((float) entry.designWidth * scale));
    const auto height = juce::jmax (1, (int) ((float) entry.designHeight * scale));

    // The host carries the metrics for this height and becomes the component's parent before
    // afterLayout runs, so the component lays out and paints with that editor size.
    LayoutMetricsHost host (EditorLayoutMetrics::design().atHeight ((float) editorHeight));
    host.setSize (width, height);
    auto component = entry.make (context);
    // A null component yields an invalid image, which main reports as a failure for that height.
    if (component == nullptr)
        return {};
    host.addAndMakeVisible (*component);
    component->setBounds (0, 0, width, height);
    // afterLayout runs after setBounds and before painting, so any state it sets is what gets
    // drawn.
    if (entry.afterLayout)
        entry.afterLayout (*component);

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (entry.background);
        component->paintEntireComponent (g, true);
    }
    // Detaches the component before the locals unwind.
    host.removeChildComponent (component.get());
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // Deletes the old file first because a JUCE FileOutputStream on an existing file writes from
    // its end, which would leave old bytes after a shorter PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // False when the stream cannot be opened or encoding fails. A folder that cannot be created
    // shows up here as openedOk failing.
    return out.openedOk() && png.writeImageToStream (image, out);
}

constexpr int sheetMargin = 12, sheetLabelWidth = 220, sheetHeaderHeight = 44;

/** The tallest sheet written: taller pictures defeat common image viewers and tools. */
constexpr int maxSheetHeight = 10000;

int rowHeightOf (const Rendered& row)
{
    // Eighteen pixels is the floor, so a row whose images are all invalid (height 0) still has
    // room for its label.
    int height = 18;
    for (auto& image : row.images)
        height = juce::jmax (height, image.getHeight());
    return height;
}

/** One row per state: its name, then the three heights side by side. */
juce::Image makeSheet (const std::vector<Rendered>& rows, const juce::String& title)
{
    // The first pass makes each column as wide as its widest image. The height sums the header,
    // one margin, and each row's height plus a margin. For example, rows of 40 and 100 give 44 +
    // 12 + 52 + 112 = 220.
    constexpr int margin = sheetMargin, labelWidth = sheetLabelWidth, headerHeight = sheetHeaderHeight;
    int columnWidths[3] = { 0, 0, 0 };
    int totalHeight = headerHeight + margin;
    for (auto& row : rows)
    {
        for (int i = 0; i < 3; ++i)
            columnWidths[i] = juce::jmax (columnWidths[i], row.images[i].getWidth());
        totalHeight += rowHeightOf (row) + margin;
    }
    // Four margins: one left of the labels, one after them and one between each pair of columns.
    // The last column ends at the right edge.
    const int totalWidth = labelWidth + columnWidths[0] + columnWidths[1] + columnWidths[2] + 4 * margin;

    juce::Image sheet (juce::Image::RGB, totalWidth, totalHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3a3a3a));
    auto font = getEmbeddedFont (EmbeddedFontWeight::regular);
    font.setHeight (20.0f);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    // The title fills the upper half of the header and the "height" captions fill the lower half,
    // each starting where its column does.
    g.drawText (title, margin, 0, totalWidth - 2 * margin, headerHeight / 2, juce::Justification::centredLeft);
    font.setHeight (14.0f);
    g.setFont (font);
    int x = labelWidth + 2 * margin;
    for (int i = 0; i < 3; ++i)
    {
        g.drawText ("height " + juce::String (editorHeights[i]), x, headerHeight / 2, columnWidths[i], headerHeight / 2,
                    juce::Justification::centredLeft);
        x += columnWidths[i] + margin;
    }

    int y = headerHeight + margin;
    juce::String lastGroup;
    for (auto& row : rows)
    {
        const int rowHeight = rowHeightOf (row);
        g.setColour (juce::Colours::white);
        // The group name is printed only on the first row of each run of rows from the same group.
        // The label is fitted into at most three lines and 60 pixels.
        const auto label = row.group == lastGroup ? row.name : row.group + ": " + row.name;
        g.drawFittedText (label, margin, y, labelWidth, juce::jmin (rowHeight, 60), juce::Justification::topLeft, 3);
        lastGroup = row.group;

        x = labelWidth + 2 * margin;
        for (int i = 0; i < 3; ++i)
        {
            // An invalid image leaves its cell blank, but x still advances, so later columns stay
            // aligned.
            if (row.images[i].isValid())
            {
                g.drawImageAt (row.images[i], x, y);
                g.setColour (juce::Colour (0xff5a5a5a));
                // The frame sits one pixel outside the image so it does not cover the drawn view.
                g.drawRect (x - 1, y - 1, row.images[i].getWidth() + 2, row.images[i].getHeight() + 2);
            }
            x += columnWidths[i] + margin;
        }
        y += rowHeight + margin;
    }
    return sheet;
}

/** The rows cut into runs whose sheets stay within maxSheetHeight, in order. */
std::vector<std::vector<Rendered>> splitIntoSheets (const std::vector<Rendered>& rows)
{
    std::vector<std::vector<Rendered>> sheets;
    // height follows the same sum makeSheet uses, so a run's sheet stays within maxSheetHeight.
    // The exception is a row taller than the limit on its own, which still gets a sheet of its
    // own. For example, with rows of 1000 pixels including margin, nine rows reach 56 + 9000 =
    // 9056; the tenth would make 10056, so it opens the next run.
    int height = 0;
    for (auto& row : rows)
    {
        const int rowHeight = rowHeightOf (row) + sheetMargin;
        // A run is opened only to take a row, so no run is ever empty.
        if (sheets.empty() || height + rowHeight > maxSheetHeight)
        {
            sheets.emplace_back();
            height = sheetHeaderHeight + sheetMargin;
        }
        sheets.back().push_back (row);
        height += rowHeight;
    }
    return sheets;
}

/** Writes the rows as sheets "<stem>-01.png", ... ("<stem>.png" when one sheet holds them
    and numbering is not asked for) and returns their files with their rows; sheets of an
    earlier run under the same stem are removed first. */
std::vector<std::pair<juce::File, std::vector<Rendered>>> writeSheets (const std::vector<Rendered>& rows, const juce::String& title,
                                                                       const juce::File& folder, const juce::String& stem,
                                                                       bool alwaysNumbered, bool& failed)
{
    // Clearing both the plain and the numbered names first keeps a rerun that makes fewer sheets
    // from leaving older ones beside the new.
    folder.getChildFile (stem + ".png").deleteFile();
    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, stem + "-??.png"))
        stale.deleteFile();

    const auto runs = splitIntoSheets (rows);
    std::vector<std::pair<juce::File, std::vector<Rendered>>> written;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto number = juce::String ((int) i + 1).paddedLeft ('0', 2);
        // alwaysNumbered forces "-01" even for a single sheet. The title gains "(i of n)" only
        // when there really are several sheets.
        const auto file = folder.getChildFile (alwaysNumbered || runs.size() > 1 ? stem + "-" + number + ".png" : stem + ".png");
        const auto sheetTitle = runs.size() > 1 ? title + " (" + juce::String ((int) i + 1) + " of " + juce::String ((int) runs.size()) + ")" : title;
        if (! writePng (makeSheet (runs[i], sheetTitle), file))
            failed = true;
        // A sheet is listed even when its write failed; a failure only sets the caller's flag.
        written.emplace_back (file, runs[i]);
    }
    return written;
}

juce::String escapedForHtml (const juce::String& text)
{
    // The ampersand is replaced first so the entities added by the later replacements are not
    // escaped again.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String stateName (const Rendered& row)
{
    return escapedForHtml (row.group + ": " + row.name);
}

/** A page that shows every contact sheet in order, each with the states it holds. */
bool writeIndex (const std::vector<std::pair<juce::File, std::vector<Rendered>>>& sheets, const juce::File& file)
{
    juce::String html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dorvik Kalune editor views</title></head>\n"
         << "<body style=\"background:#3a3a3a;color:#fff;font-family:sans-serif\">\n<h1>Dorvik Kalune editor views</h1>\n<ol>\n";
    // rows.front() and rows.back() are safe because splitIntoSheets never makes an empty run. Each
    // item links to the heading below whose id is the sheet's file name without extension.
    for (const auto& [sheet, rows] : sheets)
        html << "<li><a href=\"#" << sheet.getFileNameWithoutExtension() << "\">" << sheet.getFileName() << "</a>: "
             << stateName (rows.front()) << " to " << stateName (rows.back())
             << "</li>\n";
    html << "</ol>\n";
    for (const auto& [sheet, rows] : sheets)
    {
        html << "<h2 id=\"" << sheet.getFileNameWithoutExtension() << "\">" << sheet.getFileName() << "</h2>\n<p>";
        for (size_t i = 0; i < rows.size(); ++i)
            html << (i > 0 ? "; " : "") << stateName (rows[i]);
        html << "</p>\n<img src=\"" << sheet.getFileName() << "\" alt=\"" << sheet.getFileName() << "\">\n";
    }
    html << "</body></html>\n";
    // The result of replaceWithText becomes writeIndex's result, so main counts an index that
    // cannot be written as a failure.
    return file.replaceWithText (html);
}
} // namespace

int main (int argc, char** argv)
{
    // The plug-in as a fresh install draws it: the entries' preset managers and settings read
    // (and their processors write) a scratch home of the gallery's own, never the user's
    // presets and favourites.
    const auto home = juce::File::createTempFile ("dk-gallery-home");
    // createTempFile only picks an unused name; createDirectory turns it into a folder. setenv is
    // the POSIX call.
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv (DK_USER_FOLDER_ENV, home.getChildFile ("user").getFullPathName().toRawUTF8(), 1);
    ::setenv (DK_FACTORY_FOLDER_ENV, home.getChildFile ("factory").getFullPathName().toRawUTF8(), 1);
    // Declared before the JUCE initialiser, so this guard runs after JUCE shuts down and removes
    // the scratch home on every return from main.
    const juce::ScopeGuard removeHome { [&home] { home.deleteRecursively(); } };

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Defaults to "out/gallery" under the current working directory.
    const juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "out/gallery");
    const juce::String filter = argc > 2 ? juce::String (argv[2]) : juce::String();
    outDir.createDirectory();

    std::vector<Rendered> all;
    bool failed = false;
    {
        // One context per height, in editorHeights order. The block scope destroys their
        // processors before the combined sheets are written, while JUCE is still initialised.
        gallery::Context contexts[3] = { gallery::Context (295.0f), gallery::Context (590.0f), gallery::Context (708.0f) };

        for (auto& group : gallery::registry())
        {
            std::vector<Rendered> rows;
            for (auto& entry : group.entries)
            {
                // The filter matches anywhere in "<group> <entry>", ignoring case, so it can pick
                // a whole group or a single state.
                if (filter.isNotEmpty() && ! (group.name + " " + entry.name).containsIgnoreCase (filter))
                    continue;

                Rendered row { group.name, entry.name, {} };
                for (int i = 0; i < 3; ++i)
                {
                    row.images[i] = renderEntry (entry, editorHeights[i], contexts[i]);
                    const auto file = outDir.getChildFile (fileNameFor (group.name))
                                          .getChildFile (fileNameFor (entry.name) + "_" + juce::String (editorHeights[i]) + ".png");
                    // An invalid image or a failed write marks the run as failed, but the loop
                    // goes on. The row is kept, so its sheets show a blank cell.
                    if (! row.images[i].isValid() || ! writePng (row.images[i], file))
                    {
                        std::cerr << "could not draw " << group.name << ": " << entry.name << std::endl;
                        failed = true;
                    }
                }
                rows.push_back (row);
            }
            if (rows.empty())
                continue;
            // The per-group sheets' file list is dropped; only the combined sheets go into the
            // index.
            writeSheets (rows, group.name, outDir, "sheet_" + fileNameFor (group.name), false, failed);
            all.insert (all.end(), rows.begin(), rows.end());
        }
    }

    const auto indexFile = outDir.getChildFile ("contact-sheets.html");
    // When nothing was drawn, for example because the filter matches no entry, no combined sheet
    // or index is written and the exit code stays 0.
    if (! all.empty())
    {
        const auto sheets = writeSheets (all, "Dorvik Kalune editor views", outDir, "contact-sheet", true, failed);
        if (! writeIndex (sheets, indexFile))
            failed = true;
        std::cout << all.size() << " states drawn into " << outDir.getFullPathName() << std::endl
                  << sheets.size() << " contact sheets, index: " << indexFile.getFullPathName() << std::endl;
    }
    // Exits with 1 when any image, sheet or index failed.
    return failed ? 1 : 0;
}
