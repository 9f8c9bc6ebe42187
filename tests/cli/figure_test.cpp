// lumbra-cli's figures as other programs read them: the PNG decoded with its colours and its
// resolution, the SVG parsed as XML, the PDF rendered by poppler, the GIF decoded by ImageMagick.
// Each figure must show its lines in every format and at every sigma, not merely produce a file.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pixel_probe.h"
#include "tests/support/run_process.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/text.h"

namespace {

using lumbra_test::Lines;
using lumbra_test::ProcessResult;
using lumbra_test::ReadFile;
using lumbra_test::RunProcess;

const std::vector<std::string> PlainEnv = lumbra_test::PlainEnvironment();

constexpr const char* PdfToPpm = "/usr/bin/pdftoppm";

// The series colours of Lumbra's chart: layer 0 red, layers 1..9 lime, layer 10 yellow, the
// reference green.
const QRgb Red = qRgb(255, 0, 0);
const QRgb Lime = qRgb(0, 255, 0);
const QRgb Yellow = qRgb(255, 255, 0);

using lumbra_test::CountColour;
using lumbra_test::FolderEntries;
using lumbra_test::MeanDifference;

// What the tests read of an SVG file: its view box, its embedded bitmaps, the colours its strokes
// use and its texts, each followed by '|'.
struct SvgContents {
    QString error;  // the parser's, empty when the file is well-formed XML
    QString viewBox;
    int images = 0;
    std::set<QString> strokes;
    QString texts;
};

SvgContents ReadSvg(const std::string& path) {
    SvgContents svg;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        svg.error = "cannot open " + file.fileName();
        return svg;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"svg")
            svg.viewBox = xml.attributes().value("viewBox").toString();
        if (xml.name() == u"image")
            ++svg.images;
        if (xml.attributes().hasAttribute("stroke"))
            svg.strokes.insert(xml.attributes().value("stroke").toString().toLower());
        if (xml.name() == u"text")
            svg.texts += xml.readElementText(QXmlStreamReader::IncludeChildElements) + "|";
    }
    if (xml.hasError())
        svg.error = xml.errorString();
    return svg;
}

class CliFigure : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    // Runs lumbra-cli with args and expects it to succeed.
    static void Plot(const std::vector<std::string>& args) {
        const ProcessResult r = RunProcess(LUMBRA_CLI_PATH, args, PlainEnv);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // Nothing but the warnings about the tolerance or sigma, which the cli tests check.
        for (std::size_t start = 0, end; (end = r.Err.find('\n', start)) != std::string::npos; start = end + 1)
            ASSERT_TRUE(r.Err.compare(start, 21, "lumbra-cli: warning: ") == 0) << r.Err;
        ASSERT_TRUE(r.Err.empty() || r.Err.ends_with("\n")) << r.Err;
    }

    static QImage Load(const std::string& path) {
        QImage image(QString::fromStdString(path));
        return image.convertToFormat(QImage::Format_RGB32);
    }

    lumbra_test::TemporaryFolder folder_;
};

// The lines of each layer in their colours, over the background's gradient (blue at the top, cyan
// at the bottom).
void ExpectLayersShown(const QImage& image) {
    for (const QRgb colour : {Red, Lime, Yellow})
        EXPECT_GT(CountColour(image, colour), 20) << QColor(colour).name().toStdString();
    const QRgb top = image.pixel(20, 8);
    EXPECT_TRUE(qBlue(top) > 200 && qRed(top) < 40 && qGreen(top) < 40) << std::hex << top;
    const QRgb bottom = image.pixel(20, image.height() - 8);
    EXPECT_TRUE(qBlue(bottom) > 200 && qRed(bottom) < 40 && qGreen(bottom) > 200) << std::hex << bottom;
}

// Sigma 2 is the window's example; at 0.5 the profile is steep at its front; at -4 it rises
// towards the front. Each must still show its layers.
TEST_F(CliFigure, PngShowsEveryLayersColourAcrossSigmas) {
    for (const char* sigma : {"2", "0.5", "-4"}) {
        SCOPED_TRACE(sigma);
        Plot({"--sigma", sigma, "--plot", Path("chart.png"), "--chart", "window"});
        const QImage image = Load(Path("chart.png"));
        ASSERT_EQ(image.size(), QSize(465, 337));
        ExpectLayersShown(image);
    }
}

// At sigma 0.03 every value is near 1e-70: the chart's automatic axes must still span them.
TEST_F(CliFigure, PngShowsTheLayersOfATinyProfile) {
    Plot({"--sigma", "0.03", "--plot", Path("chart.png"), "--chart", "window"});
    ExpectLayersShown(Load(Path("chart.png")));
}

TEST_F(CliFigure, PngAtScaleTwoIsTheSameChartAtTwiceTheDensity) {
    Plot({"--sigma", "2", "--plot", Path("one.png"), "--chart", "window"});
    Plot({"--sigma", "2", "--plot", Path("two.png"), "--scale", "2", "--chart", "window"});
    const QImage one = Load(Path("one.png"));
    const QImage two = Load(Path("two.png"));
    ASSERT_EQ(two.size(), QSize(930, 674));
    // The resolution travels with the file: 96 dots per inch at scale 1, 192 at scale 2.
    EXPECT_EQ(QImage(QString::fromStdString(Path("one.png"))).dotsPerMeterX(), 3780);
    EXPECT_EQ(QImage(QString::fromStdString(Path("two.png"))).dotsPerMeterY(), 7559);
    // Lines twice as long and twice as thick: about four times the pixels of each colour.
    const double lime = static_cast<double>(CountColour(two, Lime)) / CountColour(one, Lime);
    EXPECT_GT(lime, 3.0);
    EXPECT_LT(lime, 5.0);
    // Shrunk back, it is the scale-1 chart: labels, legend and lines in the same places and sizes.
    const QImage shrunk = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(shrunk, one), 12.0);
}

TEST_F(CliFigure, SvgIsVectorXmlWithTheChartsLinesAndTexts) {
    Plot({"--sigma", "2", "--plot", Path("chart.svg"), "--chart", "window"});
    const SvgContents svg = ReadSvg(Path("chart.svg"));
    ASSERT_TRUE(svg.error.isEmpty()) << svg.error.toStdString();
    EXPECT_EQ(svg.viewBox, "0 0 465 337");
    EXPECT_EQ(svg.images, 0) << "a vector file holds no bitmap";
    for (const char* colour : {"#ff0000", "#00ff00", "#ffff00"})
        EXPECT_TRUE(svg.strokes.count(colour)) << colour;
    for (const char* text : {"Series1|", "0.4|", "-1|"})
        EXPECT_TRUE(svg.texts.contains(text)) << text << " in " << svg.texts.toStdString();
}

// The axes are labelled with the separator the report is written with.
TEST_F(CliFigure, TheChartsLabelsUseTheReportsDecimalSeparator) {
    Plot({"--sigma", "2", "--decimal-separator", ",", "--plot", Path("comma.svg"), "--chart", "window"});
    const QString texts = ReadSvg(Path("comma.svg")).texts;
    EXPECT_TRUE(texts.contains("0,4|")) << texts.toStdString();
    EXPECT_FALSE(texts.contains("0.4|")) << texts.toStdString();
}

TEST_F(CliFigure, PdfRendersAsTheChartAndHoldsNoBitmap) {
    if (::access(PdfToPpm, X_OK) != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    Plot({"--sigma", "2", "--plot", Path("chart.pdf"), "--chart", "window"});
    Plot({"--sigma", "2", "--plot", Path("chart.png"), "--chart", "window"});
    const std::string bytes = ReadFile(Path("chart.pdf"));
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "a vector file holds no bitmap";

    // One page of the chart's size at 96 dots per inch: the same picture as the PNG, up to fonts.
    const ProcessResult r =
        RunProcess(PdfToPpm, {"-r", "96", "-png", "-singlefile", Path("chart.pdf"), Path("page")}, PlainEnv);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QImage page = Load(Path("page.png"));
    const QImage png = Load(Path("chart.png"));
    // The page is 348.75 x 252.75 points; the renderer rounds the pixels up.
    ASSERT_LE(std::abs(page.width() - png.width()), 1);
    ASSERT_LE(std::abs(page.height() - png.height()), 1);
    const QImage cropped = page.copy(0, 0, png.width(), png.height());
    ExpectLayersShown(cropped);
    EXPECT_LT(MeanDifference(cropped, png), 12.0);
}

TEST_F(CliFigure, TheTargetIsReplacedWholeAndNothingElseIsLeft) {
    // A second name for the old file: written in place, it would change too; replaced, it keeps
    // the old contents.
    const std::string target = Path("chart.png");
    { std::ofstream(target) << "the previous figure"; }
    ASSERT_EQ(::link(target.c_str(), Path("kept").c_str()), 0);
    Plot({"--sigma", "2", "--plot", target, "--chart", "window"});
    EXPECT_EQ(Load(target).size(), QSize(465, 337));
    EXPECT_EQ(ReadFile(Path("kept")), "the previous figure");
    EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"chart.png", "kept"}));
}

TEST_F(CliFigure, AFailureLeavesNoFileBehind) {
    ASSERT_EQ(::mkdir(Path("chart.svg").c_str(), 0755), 0);
    const ProcessResult r = RunProcess(LUMBRA_CLI_PATH, {"--sigma", "2", "--plot", Path("chart.svg")}, PlainEnv);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Cannot write the chart to '" + Path("chart.svg") + "': Filename refers to a directory\n");
    EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"chart.svg"}));
    EXPECT_TRUE(FolderEntries(Path("chart.svg")).empty());
}

// --- the study's figure -------------------------------------------------------------------------

// The lines' colours: the three norms, and the reference slopes of order 1 (gray) and 2 (black).
const QRgb MaxRed = qRgb(255, 0, 0);
const QRgb L1Blue = qRgb(0, 0, 255);
const QRgb L2Green = qRgb(0, 128, 0);
const QRgb SlopeGray = qRgb(128, 128, 128);

std::vector<std::string> StudyArgs(const std::string& file) {
    return {"--sigma", "2", "--conductivity", "mean-power", "--eps", "1e-9", "--format", "study", "--plot", file};
}

// The columns at whose centre a line's marks sit: runs of columns holding at least a mark's height
// of the colour (a line alone crosses a column in a pixel or two where it is not steep), no wider
// than a mark (the legend's colour box is wider).
std::vector<double> MarkColumns(const QImage& image, QRgb colour, int markHeight, int markWidth) {
    std::vector<double> centres;
    int runStart = -1;
    for (int x = 0; x <= image.width(); ++x) {
        int count = 0;
        for (int y = 0; x < image.width() && y < image.height(); ++y)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        const bool inMark = count >= markHeight;
        if (inMark && runStart < 0)
            runStart = x;
        if (!inMark && runStart >= 0) {
            if (x - runStart <= markWidth)
                centres.push_back((runStart + x - 1) / 2.0);
            runStart = -1;
        }
    }
    return centres;
}

TEST_F(CliFigure, StudyPngShowsEachLineOnLogarithmicAxes) {
    Plot(StudyArgs(Path("study.png")));
    const QImage image = Load(Path("study.png"));
    ASSERT_EQ(image.size(), QSize(640, 480));
    for (const QRgb colour : {MaxRed, L1Blue, L2Green, SlopeGray})
        EXPECT_GT(CountColour(image, colour), 40) << QColor(colour).name().toStdString();
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "a white figure";
    // h halves from grid to grid: on a logarithmic axis the four marks stand at equal distances
    // (on a linear one the last two would be an eighth of the first two's distance apart).
    // Left of the legend, whose keys carry a mark too.
    const std::vector<double> marks = MarkColumns(image.copy(0, 0, 530, image.height()), L2Green, 4, 9);
    ASSERT_EQ(marks.size(), 4u);
    const double first = marks[1] - marks[0];
    ASSERT_GT(first, 20.0);
    for (std::size_t k = 2; k < marks.size(); ++k)
        EXPECT_NEAR(marks[k] - marks[k - 1], first, 3.0) << "mark " << k;
}

TEST_F(CliFigure, StudySvgNamesEveryLineAndAxisWithoutABitmap) {
    Plot(StudyArgs(Path("study.svg")));
    const SvgContents svg = ReadSvg(Path("study.svg"));
    ASSERT_TRUE(svg.error.isEmpty()) << svg.error.toStdString();
    EXPECT_EQ(svg.images, 0) << "a vector file holds no bitmap";
    for (const char* colour : {"#ff0000", "#0000ff", "#008000", "#808080"})
        EXPECT_TRUE(svg.strokes.count(colour)) << colour;
    // The legend, the axis titles, and labels of both axes (h from 0.05 to 0.44, the errors down
    // to about 0.003).
    for (const char* text : {"max error|", "L1 error|", "L2 error|", "order 1|", "order 2|", "h (space step)|",
                             "error at t = 2|", "0.2|", "0.01|"})
        EXPECT_TRUE(svg.texts.contains(text)) << text << " in " << svg.texts.toStdString();
}

TEST_F(CliFigure, StudyPdfRendersItsLinesAndHoldsNoBitmap) {
    if (::access(PdfToPpm, X_OK) != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    Plot(StudyArgs(Path("study.pdf")));
    const std::string bytes = ReadFile(Path("study.pdf"));
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "a vector file holds no bitmap";
    const ProcessResult r =
        RunProcess(PdfToPpm, {"-r", "96", "-png", "-singlefile", Path("study.pdf"), Path("page")}, PlainEnv);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QImage page = Load(Path("page.png"));
    EXPECT_LE(std::abs(page.width() - 640), 1);
    EXPECT_LE(std::abs(page.height() - 480), 1);
    for (const QRgb colour : {MaxRed, L1Blue, L2Green, SlopeGray})
        EXPECT_GT(CountColour(page, colour), 40) << QColor(colour).name().toStdString();
}

TEST_F(CliFigure, StudyPngAtScaleTwoIsTwiceTheSizeWithEverythingScaled) {
    std::vector<std::string> one = StudyArgs(Path("one.png"));
    std::vector<std::string> two = StudyArgs(Path("two.png"));
    two.insert(two.end(), {"--scale", "2"});
    Plot(one);
    Plot(two);
    const QImage small = Load(Path("one.png"));
    const QImage large = Load(Path("two.png"));
    ASSERT_EQ(large.size(), QSize(1280, 960));
    EXPECT_EQ(QImage(QString::fromStdString(Path("two.png"))).dotsPerMeterX(), 7559);
    // The marks' colours: a thin slanted line's pixels are mostly blended at scale 1.
    for (const QRgb colour : {MaxRed, L1Blue}) {
        const double ratio = static_cast<double>(CountColour(large, colour)) / CountColour(small, colour);
        EXPECT_GT(ratio, 3.0) << QColor(colour).name().toStdString();
        EXPECT_LT(ratio, 5.0) << QColor(colour).name().toStdString();
    }
    const QImage shrunk = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(shrunk, small), 12.0);
}

// The figure comes before the table: a figure that cannot be written leaves stdout empty.
TEST_F(CliFigure, AStudyWhoseFigureFailsWritesNoTable) {
    ASSERT_EQ(::mkdir(Path("study.pdf").c_str(), 0755), 0);
    const ProcessResult r = RunProcess(LUMBRA_CLI_PATH, StudyArgs(Path("study.pdf")), PlainEnv);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Cannot write the chart to '" + Path("study.pdf") + "': Filename refers to a directory\n");
}

// --- the solution, errors and iterations figures ---------------------------------------------------

// The colours of the first layers' lines, in their order, and of the fourth (absent while three
// times are chosen).
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Green = qRgb(0, 128, 0);
const QRgb Purple = qRgb(128, 0, 128);

// The pixels of a colour left of the legend, whose keys would otherwise pass for lines.
int CountInPlot(const QImage& image, QRgb colour) {
    const QImage plot = image.copy(0, 0, image.width() * 3 / 4, image.height());
    return CountColour(plot, colour);
}

// The legend's text of the layer nearest t on M steps, as the figure writes it.
std::string TimeName(double t, int m) {
    const double layer = std::round((t - 1.0) * m);
    char text[32];
    std::snprintf(text, sizeof text, "t = %.6g", 1.0 + layer / m);
    return text;
}

// Chosen times on grids of 5, 10 and 100 steps, in each file type: the legend names each chosen
// layer's own time (1.5 is layer 3 of 5, at t = 1.6), the lines of three layers are drawn and no
// fourth, the axes and the run are named.
TEST_F(CliFigure, TheSolutionFigureShowsTheChosenTimesInEveryFileType) {
    for (const int m : {5, 10, 100}) {
        SCOPED_TRACE(m);
        const std::vector<std::string> run = {"--sigma", "2", "--time-steps", std::to_string(m), "--times", "1,1.5,2"};
        const std::vector<std::string> names = {TimeName(1, m), TimeName(1.5, m), TimeName(2, m)};
        std::vector<std::string> svg = run, png = run, pdf = run;
        svg.insert(svg.end(), {"--plot", Path("u.svg")});
        png.insert(png.end(), {"--plot", Path("u.png")});
        pdf.insert(pdf.end(), {"--plot", Path("u.pdf")});
        Plot(svg);
        Plot(png);
        Plot(pdf);

        const SvgContents contents = ReadSvg(Path("u.svg"));
        ASSERT_TRUE(contents.error.isEmpty()) << contents.error.toStdString();
        EXPECT_EQ(contents.viewBox, "0 0 640 480");
        for (const std::string& text :
             {names[0], names[1], names[2], std::string("reference"), std::string("x"), std::string("u"),
              "sigma = 2, sum-power conductivity, picard solver, N x M = 10 x " + std::to_string(m) + ", eps = 0.01"})
            EXPECT_TRUE(contents.texts.contains(QString::fromStdString(text + "|")))
                << text << " in " << contents.texts.toStdString();
        for (const char* colour : {"#0000ff", "#ff0000", "#008000"})
            EXPECT_TRUE(contents.strokes.count(colour)) << colour;
        EXPECT_FALSE(contents.strokes.count("#800080")) << "a fourth layer";

        const QImage image = Load(Path("u.png"));
        ASSERT_EQ(image.size(), QSize(640, 480));
        EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "a white figure";
        for (const QRgb colour : {Blue, MaxRed, Green})
            EXPECT_GT(CountInPlot(image, colour), 100) << QColor(colour).name().toStdString();
        EXPECT_EQ(CountInPlot(image, Purple), 0);

        if (::access(PdfToPpm, X_OK) != 0)
            continue;
        const std::string bytes = ReadFile(Path("u.pdf"));
        EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "a vector file holds no bitmap";
        const ProcessResult r =
            RunProcess(PdfToPpm, {"-r", "96", "-png", "-singlefile", Path("u.pdf"), Path("page")}, PlainEnv);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QImage page = Load(Path("page.png"));
        for (const QRgb colour : {Blue, MaxRed, Green})
            EXPECT_GT(CountInPlot(page, colour), 100) << QColor(colour).name().toStdString();
        EXPECT_LT(MeanDifference(page.copy(0, 0, 640, 480), image), 12.0);
    }
}

// Without --times: five layers from the first to the last, for a slow, a moderate and a fast
// diffusion, on 4 and on 100000 intervals (a line of more points than pixels, thinned for drawing).
TEST_F(CliFigure, TheDefaultTimesAreFiveLayersFromFirstToLastInEveryRegime) {
    for (const char* sigma : {"0.05", "2", "50"})
        for (const char* n : {"4", "100000"}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << ", N " << n);
            Plot({"--sigma", sigma, "--space-steps", n, "--conductivity", "mean-power", "--plot", Path("u.svg")});
            Plot({"--sigma", sigma, "--space-steps", n, "--conductivity", "mean-power", "--plot", Path("u.png")});
            const QString texts = ReadSvg(Path("u.svg")).texts;
            for (const char* name : {"t = 1|", "t = 1.3|", "t = 1.5|", "t = 1.8|", "t = 2|"})
                EXPECT_TRUE(texts.contains(name)) << name << " in " << texts.toStdString();
            const QImage image = Load(Path("u.png"));
            for (const QRgb colour : {Blue, MaxRed, Green, Purple})
                EXPECT_GT(CountInPlot(image, colour), 40) << QColor(colour).name().toStdString();
            // The SVG of the finest grid stays small: its lines were thinned to the picture's columns
            // (unthinned, 1000000 segments would take some 40 MB).
            EXPECT_LT(ReadFile(Path("u.svg")).size(), 1'000'000u);
        }
}

TEST_F(CliFigure, ErrorsAndIterationsHaveFiguresOfTheirOwn) {
    Plot({"--sigma", "2", "--format", "errors", "--time-steps", "50", "--plot", Path("errors.svg")});
    const QString errors = ReadSvg(Path("errors.svg")).texts;
    for (const char* text : {"max error|", "L1 error|", "L2 error|", "t|", "error against the reference|", "0.1|"})
        EXPECT_TRUE(errors.contains(text)) << text << " in " << errors.toStdString();
    Plot({"--sigma", "2", "--format", "errors", "--time-steps", "50", "--plot", Path("errors.png")});
    for (const QRgb colour : {MaxRed, L1Blue, L2Green})
        EXPECT_GT(CountInPlot(Load(Path("errors.png")), colour), 40) << QColor(colour).name().toStdString();

    Plot({"--sigma", "2", "--format", "iterations", "--eps", "1e-8", "--times", "1.1,2", "--plot",
          Path("iterations.svg")});
    const QString iterations = ReadSvg(Path("iterations.svg")).texts;
    for (const char* text : {"t = 1.1|", "t = 2|", "eps|", "iteration|", "largest change|", "1e-8|"})
        EXPECT_TRUE(iterations.contains(text)) << text << " in " << iterations.toStdString();
    EXPECT_FALSE(iterations.contains("t = 1|")) << "layer 0 has no iterations";
}

// What a figure cannot show it says in words: an errors figure of one interval, whose errors are
// all 0, has nothing for its logarithmic axis; a sum-power study has no order guides. The
// iterations are counted on whole numbers, and the texts are in the generic sans-serif family,
// which every SVG viewer has.
TEST_F(CliFigure, FiguresSayWhatTheyCannotShowInTheGenericSansSerif) {
    Plot({"--sigma", "2", "--space-steps", "1", "--format", "errors", "--plot", Path("errors.svg")});
    const QString errors = ReadSvg(Path("errors.svg")).texts;
    EXPECT_TRUE(errors.contains("Nothing to draw: every error against the reference is 0 or below")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("|10|")) << "an empty axis from 1 to 10";

    Plot({"--sigma", "2", "--eps", "1e-9", "--refinements", "2", "--format", "study", "--plot", Path("study.svg")});
    const QString study = ReadSvg(Path("study.svg")).texts;
    for (const char* text : {"picard solver", "first grid N x M = 10 x 10", "eps = 1e-09", "No order guides"})
        EXPECT_TRUE(study.contains(text)) << text << " in " << study.toStdString();

    Plot({"--sigma", "2", "--format", "iterations", "--plot", Path("iterations.svg")});
    const QString iterations = ReadSvg(Path("iterations.svg")).texts;
    for (const char* text : {"|1|", "|2|", "|3|", "residual|", "largest change|"})
        EXPECT_TRUE(iterations.contains(text)) << text << " in " << iterations.toStdString();
    for (const char* fraction : {"|1.0|", "|1.2|", "|1.5|", "|2.5|"})
        EXPECT_FALSE(iterations.contains(fraction)) << fraction << " in " << iterations.toStdString();

    const std::string bytes = ReadFile(Path("iterations.svg"));
    EXPECT_NE(bytes.find("font-family=\"sans-serif\""), std::string::npos);
    EXPECT_EQ(bytes.find("Sans Serif"), std::string::npos);
}

// A run that fails writes neither its figure nor its animation, whatever stood there before.
TEST_F(CliFigure, NoFigureIsWrittenWhenTheRunFails) {
    const std::vector<std::vector<std::string>> runs = {
        {"--sigma", "0", "--plot", Path("u.png"), "--animate", Path("u.gif")},
        {"--sigma", "-1", "--format", "errors", "--plot", Path("u.svg")},
        {"--sigma", "-2", "--format", "iterations", "--plot", Path("u.pdf")},
        {"--sigma", "2", "--aux", "x", "--animate", Path("u.gif")},
        {"--sigma", "0", "--format", "study", "--plot", Path("u.png")},
    };
    for (const std::vector<std::string>& run : runs) {
        const ProcessResult r = RunProcess(LUMBRA_CLI_PATH, run, PlainEnv);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(folder_.Entries(), std::set<std::string>{}) << run[1];
    }
}

// A figure or an animation that replaces a file keeps the file's permissions, whatever the umask;
// a new one gets those the umask leaves of 0666.
TEST_F(CliFigure, AReplacedFileKeepsItsPermissions) {
    const mode_t saved = ::umask(027);
    const auto modeOf = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return std::pair<mode_t, off_t>(status.st_mode & 07777, status.st_size);
    };
    for (const char* name : {"u.png", "u.svg", "u.pdf", "u.gif"}) {
        SCOPED_TRACE(name);
        const bool animation = std::string(name).ends_with(".gif");
        std::vector<std::string> run = {
            "--sigma", "2", "--space-steps", "20", "--time-steps", "5", animation ? "--animate" : "--plot"};
        std::ofstream(Path(name)) << "old";
        ASSERT_EQ(::chmod(Path(name).c_str(), 0604), 0);
        run.push_back(Path(name));
        Plot(run);
        EXPECT_EQ(modeOf(Path(name)).first, mode_t{0604});
        EXPECT_GT(modeOf(Path(name)).second, 3) << "the file was replaced";

        run.back() = Path(std::string("new-") + name);
        Plot(run);
        EXPECT_EQ(modeOf(run.back()).first, mode_t{0640});
    }
    ::umask(saved);
}

// --- the animation ----------------------------------------------------------------------------

constexpr const char* Identify = "/usr/bin/identify";
constexpr const char* Convert = "/usr/bin/convert";

// The columns, left of the legend, where colour is drawn above the lowest row it takes (u = 0):
// the first and the last, where the solution's support begins and ends.
std::pair<int, int> SupportColumns(const QImage& image, QRgb colour) {
    const int width = image.width() * 3 / 4;
    int baseline = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                baseline = y;
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < baseline - 3; ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Decoded by ImageMagick, not by our encoder: the frames (all layers up to 200, else 200 of them
// with the first and the last), their delay (1/fps in hundredths of a second), their size; the
// first frame is the solution figure at t = 1, and the last shows the front where the figure at
// t = 2 has it.
TEST_F(CliFigure, TheAnimationIsTheSolutionFigureLayerByLayer) {
    if (::access(Identify, X_OK) != 0 || ::access(Convert, X_OK) != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const struct {
        const char* sigma;
        int timeSteps;
        std::vector<std::string> fps;
        std::vector<std::string> size;
        std::size_t frames;
        int delay;
        QSize pixels;
    } cases[] = {{"2", 100, {}, {}, 101, 5, QSize(640, 480)},
                 {"0.05", 500, {"--fps", "10"}, {"--size", "320x240"}, 200, 10, QSize(320, 240)},
                 {"50", 3, {"--fps", "50"}, {}, 4, 2, QSize(640, 480)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sigma);
        std::vector<std::string> run = {"--sigma",       c.sigma, "--conductivity", "mean-power",
                                        "--space-steps", "60",    "--time-steps",   std::to_string(c.timeSteps)};
        run.insert(run.end(), c.size.begin(), c.size.end());
        std::vector<std::string> animate = run;
        animate.insert(animate.end(), {"--animate", Path("u.gif")});
        animate.insert(animate.end(), c.fps.begin(), c.fps.end());
        Plot(animate);
        EXPECT_LT(ReadFile(Path("u.gif")).size(), 2'000'000u);

        const ProcessResult info = RunProcess(Identify, {"-format", "%T %W %H\n", Path("u.gif")}, PlainEnv);
        ASSERT_EQ(info.Status, 0) << info.Err;
        const std::vector<std::string> lines = Lines(info.Out);
        EXPECT_EQ(lines.size(), c.frames);
        const std::string expected =
            std::to_string(c.delay) + " " + std::to_string(c.pixels.width()) + " " + std::to_string(c.pixels.height());
        for (const std::string& line : lines)
            ASSERT_EQ(line, expected);

        const ProcessResult split = RunProcess(Convert, {Path("u.gif"), "-coalesce", Path("frame-%d.png")}, PlainEnv);
        ASSERT_EQ(split.Status, 0) << split.Err;
        const QImage first = Load(Path("frame-0.png"));
        const QImage last = Load(Path("frame-" + std::to_string(c.frames - 1) + ".png"));
        ASSERT_EQ(first.size(), c.pixels);

        std::vector<std::string> atStart = run, atEnd = run;
        atStart.insert(atStart.end(), {"--times", "1", "--plot", Path("start.png")});
        atEnd.insert(atEnd.end(), {"--times", "2", "--plot", Path("end.png")});
        Plot(atStart);
        Plot(atEnd);
        // The palette keeps the lines' colours exact; only the blends of the text's edges move.
        EXPECT_LT(MeanDifference(first, Load(Path("start.png"))), 1.0);
        EXPECT_EQ(CountInPlot(first, Blue), CountInPlot(Load(Path("start.png")), Blue));
        const auto [from, to] = SupportColumns(last, Blue);
        const auto [figureFrom, figureTo] = SupportColumns(Load(Path("end.png")), Blue);
        ASSERT_GE(from, 0);
        EXPECT_NEAR(from, figureFrom, 2);
        EXPECT_NEAR(to, figureTo, 2);
        EXPECT_GT(MeanDifference(first, last), 0.5) << "the frames differ";
        for (const std::string& name : folder_.Entries())
            std::remove(Path(name).c_str());
    }
}

}  // namespace
