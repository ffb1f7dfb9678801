// Draws every picture the client's windows show (login window, main window banner,
// section buttons and function buttons) and saves them as JPEG files.
//
//   draw_images <output-folder>
//   draw_images --icons <icon-folder> <size>...   the application icon as
//                                                  <icon-folder>/<size>/quillmere.png
//
// All pictures share one palette and one set of shapes, so the windows look like
// one product. Nothing is read from disk except the CJK font.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <vector>

namespace {

// ---------------------------------------------------------------- palette

const QColor kNavy(0x0B, 0x25, 0x45);      // darkest brand colour, banner ends
// Mid tone of the palette; drawIconBadge ends its gradient on it, bannerGround peaks on it near
// the middle, and drawGlyph uses it as the default ring colour of a badge.
const QColor kBlue(0x16, 0x42, 0x76);
const QColor kTeal(0x17, 0x7E, 0x89);
const QColor kTealLight(0x3F, 0xB0, 0xAC);
// kGoldLight and kGold are paired in every gold gradient (brand mark, glyph badges, login shield),
// with the light colour at the start and kGold at the end.
const QColor kGold(0xF2, 0xC1, 0x4E);
const QColor kGoldLight(0xFF, 0xDF, 0x8E);
const QColor kInk(0x1B, 0x2F, 0x48);       // dark text on light ground
const QColor kPaper(0xF3, 0xF7, 0xFA);     // light ground under window widgets
const QColor kLine(0xC4, 0xD3, 0xE0);      // hairlines on light ground

// Drawn as text in three pictures and added to pickFont's coverage text, so the chosen family is
// checked against these characters too.
const QString kProduct = QStringLiteral("Quillmere");

// Empty until main assigns it from pickFont; font() reads it, so text must not be drawn before
// that. The --icons path never sets it, which holds only because the brand mark it draws contains
// no text.
QString g_family;  // CJK-capable font family, chosen in pickFont()

// Sizes are in pixels rather than points, so text size is fixed in image pixels whatever the
// screen's DPI. Hinting is off and antialiasing preferred, so outlines scale smoothly at
// fractional positions.
QFont font(int pixelSize, bool bold = false)
{
    QFont f(g_family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// c is taken by value, so the palette constant passed in keeps its own alpha; alpha runs 0
// (transparent) to 255 (opaque).
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// ---------------------------------------------------------------- the table

enum class Kind {
    LoginLeft,      // brand picture of the login window
    LoginRight,     // header + calm ground for the login form
    ButtonPrimary,  // login window button, accent colour
    ButtonPlain,    // login window button, quiet colour
    Banner,         // top banner of the main window
    WindowButton,   // 18x18 chip in the banner
    SectionOff,     // left column section button, inactive
    SectionOn,      // left column section button, active
    Tile,           // function button: icon over caption
};

// Each value has its own case in glyphPath; None gives an empty path and so draws nothing. Pencil
// and Magnifier also serve as badge marks, and Quill as the brand mark.
enum class Glyph {
    None, Lock, Export, Import, Sync, Upload, Document, Card, Ledger, PersonList,
    Person, Shield, Chart, Stamp, Bank, Gear, Magnifier, Pencil, Quill, Minimize, Close,
};

// Small gold mark in the lower right of an icon telling "enter data" or "look up".
enum class Badge { None, Pen, Search };

// One row per output image: file name inside the output folder, size in pixels, caption as UTF-8
// bytes (decoded with QString::fromUtf8 wherever it is drawn), and the kind that picks the routine
// in draw(). Rows that list no glyph or badge get None.
struct Picture {
    const char *file;
    int width;
    int height;
    const char *caption;  // '\n' marks the preferred line break of a long caption
    Kind kind;
    Glyph glyph = Glyph::None;
    Badge badge = Badge::None;
};

// A function-local static, built once on first use. pickFont reads every caption from it and main
// draws from it, so a new row's caption is covered by the font check without further work. Files
// are written in row order.
const std::vector<Picture> &pictures()
{
    static const std::vector<Picture> table = {
        {"login_left.jpg", 392, 415, "企业网上申报客户端", Kind::LoginLeft},
        {"login_right.jpg", 218, 415, "用户登录", Kind::LoginRight, Glyph::Person},
        {"login_enter.jpg", 80, 32, "登录", Kind::ButtonPrimary},
        {"login_exit.jpg", 80, 32, "退出", Kind::ButtonPlain},

        {"banner.jpg", 800, 77, "企业网上申报客户端", Kind::Banner},
        {"minimize.jpg", 18, 18, "", Kind::WindowButton, Glyph::Minimize},
        {"close.jpg", 18, 18, "", Kind::WindowButton, Glyph::Close},

        {"logo1.jpg", 149, 49, "系统维护", Kind::SectionOff, Glyph::Gear},
        {"logo1-o.jpg", 149, 49, "系统维护", Kind::SectionOn, Glyph::Gear},
        {"logo2.jpg", 149, 49, "纳税申报", Kind::SectionOff, Glyph::Document},
        {"logo2-o.jpg", 149, 49, "纳税申报", Kind::SectionOn, Glyph::Document},
        {"logo3.jpg", 149, 49, "社会保险", Kind::SectionOff, Glyph::Shield},
        {"logo3-o.jpg", 149, 49, "社会保险", Kind::SectionOn, Glyph::Shield},
        {"logo4.jpg", 149, 49, "财务报表", Kind::SectionOff, Glyph::Chart},
        {"logo4-o.jpg", 149, 49, "财务报表", Kind::SectionOn, Glyph::Chart},
        {"logo5.jpg", 149, 49, "个税明细", Kind::SectionOff, Glyph::PersonList},
        {"logo5-o.jpg", 149, 49, "个税明细", Kind::SectionOn, Glyph::PersonList},
        {"logo6.jpg", 149, 49, "信息查询", Kind::SectionOff, Glyph::Magnifier},
        {"logo6-o.jpg", 149, 49, "信息查询", Kind::SectionOn, Glyph::Magnifier},

        {"logo1-1.jpg", 160, 120, "修改密码", Kind::Tile, Glyph::Lock},
        {"logo1-2.jpg", 160, 120, "数据导出", Kind::Tile, Glyph::Export},
        {"logo1-3.jpg", 160, 120, "数据导入", Kind::Tile, Glyph::Import},
        {"logo1-4.jpg", 160, 120, "数据同步", Kind::Tile, Glyph::Sync},

        {"logo2-1.jpg", 160, 120, "申报表录入", Kind::Tile, Glyph::Document, Badge::Pen},
        {"logo2-2.jpg", 160, 120, "纳税申报表\n在线上传", Kind::Tile, Glyph::Upload},

        {"logo3-1.jpg", 160, 120, "社保信息录入", Kind::Tile, Glyph::Shield, Badge::Pen},
        {"logo3-2.jpg", 160, 120, "社保信息在线上传", Kind::Tile, Glyph::Upload},

        {"logo4-1.jpg", 160, 120, "数据录入", Kind::Tile, Glyph::Ledger, Badge::Pen},
        {"logo4-2.jpg", 160, 120, "数据上传", Kind::Tile, Glyph::Upload},

        {"logo5-1.jpg", 160, 120, "个税明细录入", Kind::Tile, Glyph::PersonList, Badge::Pen},

        {"logo6-1.jpg", 160, 120, "申报信息查询", Kind::Tile, Glyph::Document, Badge::Search},
        {"logo6-2.jpg", 160, 120, "社保信息查询", Kind::Tile, Glyph::Shield, Badge::Search},
        {"logo6-3.jpg", 160, 120, "涉税财务信息查询", Kind::Tile, Glyph::Chart, Badge::Search},
        {"logo6-4.jpg", 160, 120, "个人所得税代扣代缴\n明细信息查询", Kind::Tile, Glyph::PersonList,
         Badge::Search},
        {"logo6-5.jpg", 160, 120, "纳税人登记\n信息查询", Kind::Tile, Glyph::Card, Badge::Search},
        {"logo6-6.jpg", 160, 120, "纳税人税种鉴定\n信息查询", Kind::Tile, Glyph::Stamp, Badge::Search},
        {"logo6-7.jpg", 160, 120, "银行登记信息查询", Kind::Tile, Glyph::Bank, Badge::Search},
    };
    return table;
}

// ---------------------------------------------------------------- glyphs
//
// Every glyph is laid out in a 100x100 box and scaled to the target rectangle.
// Holes (keyholes, check marks, arrows in a cloud) are cut out of the filled shape,
// so a glyph needs only one colour and shows whatever lies beneath it.

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// Both corner radii are r in absolute units, so r = 9.5 on a 19-unit-high rectangle gives fully
// round ends.
QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// Turns a line into a filled outline of the given width, with round caps and joins, so strokes can
// be united with or cut out of filled shapes as areas. simplified() merges the stroke's
// overlapping pieces into one outline before it is combined.
QPainterPath stroked(const QPainterPath &path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

// The first point starts the path with moveTo and each later one adds a straight segment; the path
// stays open, and an empty list gives an empty path. Example: {{16,58},{16,84},{84,84},{84,58}} is
// the U of the export tray.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    return path;
}

// A circular arc with an arrow head at its end; angles in degrees, counter-clockwise.
QPainterPath arcArrow(qreal cx, qreal cy, qreal r, qreal startDeg, qreal spanDeg, qreal width)
{
    // The arc starts with arcMoveTo so that arcTo adds no line from the origin to the arc's start.
    QPainterPath arc;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg);
    QPainterPath shape = stroked(arc, width);

    // The end angle is converted to radians. y is subtracted because screen y grows downward while
    // Qt arc angles run counter-clockwise. Example for Sync's first arc: 20 + 140 = 160°, end =
    // (50 + 31·cos160°, 50 − 31·sin160°) ≈ (20.9, 39.4).
    const qreal a = (startDeg + spanDeg) * std::numbers::pi / 180.0;
    const QPointF end(cx + r * std::cos(a), cy - r * std::sin(a));
    const qreal dir = spanDeg > 0 ? 1.0 : -1.0;
    // Derivative of the arc point with respect to the angle, flipped for a negative span. At 160°
    // this is about (−0.34, 0.94), so the head points left and down, along the arc.
    const QPointF tangent(-std::sin(a) * dir, -std::cos(a) * dir);  // direction of travel
    const QPointF normal(-tangent.y(), tangent.x());
    // The head's half-width is 1.6 stroke widths and its point lies 1.1 half-widths past the arc
    // end. For width 9: 14.4 units to each side and a point 15.84 units ahead, at about (15.5,
    // 54.3) in the example above.
    const qreal head = width * 1.6;
    QPainterPath tip;
    tip.moveTo(end + tangent * head * 1.1);
    tip.lineTo(end + normal * head);
    tip.lineTo(end - normal * head);
    tip.closeSubpath();
    // United into one path, so the whole arrow fills with one brush and can be combined further.
    return shape.united(tip);
}

// The closed shield in the 100-unit box: straight shoulders from the top point (50,8), then two
// cubic curves meeting at the bottom point (50,94). Kept apart from glyphPath because
// drawLoginLeft also places it with its own transform.
QPainterPath shieldOutline()
{
    QPainterPath shield;
    shield.moveTo(50, 8);
    shield.lineTo(84, 20);
    shield.lineTo(84, 46);
    shield.cubicTo(84, 70, 68, 86, 50, 94);
    shield.cubicTo(32, 86, 16, 70, 16, 46);
    shield.lineTo(16, 20);
    shield.closeSubpath();
    return shield;
}

// A check mark stroked 9 units wide. The Shield glyph cuts it out as a hole, and drawLoginLeft
// paints it white over the gold shield.
QPainterPath shieldCheck()
{
    return stroked(polyline({{34, 50}, {46, 62}, {67, 38}}), 9);
}

// Builds each glyph as one filled area in the 100x100 box, with holes made by subtracted() so one
// brush draws it. Shapes are rebuilt on every call.
QPainterPath glyphPath(Glyph glyph)
{
    switch (glyph) {
    case Glyph::None:
        return {};
    // The shackle runs up the left side, over a half-circle and down the right. It is stroked to 9
    // units and then joined to the lock body, which spans x 20..80 and y 44..88.
    case Glyph::Lock: {
        QPainterPath shackle;
        shackle.moveTo(32, 48);
        shackle.lineTo(32, 34);
        // Starts at 180° (the left point (32,34)) and runs −180°, i.e. clockwise on screen, over
        // the top at (50,16) to (68,34).
        shackle.arcTo(QRectF(32, 16, 36, 36), 180, -180);
        shackle.lineTo(68, 48);
        // Keyhole: a round hole with a short stem below it, both subtracted from the body.
        QPainterPath keyhole = circle(50, 61, 7).united(roundRect(46.5, 62, 7, 15, 2));
        return stroked(shackle, 9).united(roundRect(20, 44, 60, 44, 9)).subtracted(keyhole);
    }
    case Glyph::Export:
    case Glyph::Import: {
        // an open tray with an arrow leaving it (export) or dropping into it (import)
        const bool out = glyph == Glyph::Export;
        // Tray and arrow are all 9-unit strokes. The export shaft starts at y 68, inside the tray
        // above its floor at 84, and the head at y 14 points up. The import head at y 66 points
        // down into the tray.
        QPainterPath tray = stroked(polyline({{16, 58}, {16, 84}, {84, 84}, {84, 58}}), 9);
        QPainterPath shaft = stroked(out ? polyline({{50, 68}, {50, 16}}) : polyline({{50, 12}, {50, 64}}), 9);
        QPainterPath head = stroked(out ? polyline({{32, 32}, {50, 14}, {68, 32}})
                                        : polyline({{32, 48}, {50, 66}, {68, 48}}),
                                    9);
        return tray.united(shaft).united(head);
    }
    case Glyph::Sync:
        // Two 140° arcs on opposite halves of one circle (20..160° and 200..340°) leave two 40°
        // gaps, in which the arrow heads sit.
        return arcArrow(50, 50, 31, 20, 140, 9).united(arcArrow(50, 50, 31, 200, 140, 9));
    case Glyph::Upload: {
        // Three overlapping discs form the billows; the rounded bar (radius 9.5 on height 19)
        // gives the cloud a flat, round-ended bottom.
        QPainterPath cloud = circle(33, 58, 17)
                                 .united(circle(55, 44, 24))
                                 .united(circle(75, 60, 15))
                                 .united(roundRect(16, 56, 74, 19, 9.5));
        QPainterPath arrow = stroked(polyline({{53, 80}, {53, 44}}), 9)
                                 .united(stroked(polyline({{41, 55}, {53, 43}, {65, 55}}), 9));
        // The same arrow, stroked 19 wide instead of 9, is cut from the cloud. The 9-wide arrow
        // put back into it then leaves (19 − 9) / 2 = 5 units of background on each side,
        // separating arrow from cloud.
        QPainterPath gap = stroked(polyline({{53, 80}, {53, 44}}), 19)
                               .united(stroked(polyline({{41, 55}, {53, 43}, {65, 55}}), 19));
        return cloud.subtracted(gap).united(arrow);
    }
    case Glyph::Document: {
        // Outline of a sheet with its top right corner cut off from (60,10) to (78,28). It is
        // stroked 8 wide, so the sheet is hollow and the text lines show inside.
        QPainterPath sheet;
        sheet.moveTo(22, 10);
        sheet.lineTo(60, 10);
        sheet.lineTo(78, 28);
        sheet.lineTo(78, 90);
        sheet.lineTo(22, 90);
        sheet.closeSubpath();
        QPainterPath cut = stroked(polyline({{60, 10}, {60, 28}, {78, 28}}), 5);
        QPainterPath lines = stroked(polyline({{33, 42}, {66, 42}}), 6)
                                 .united(stroked(polyline({{33, 56}, {66, 56}}), 6))
                                 .united(stroked(polyline({{33, 70}, {54, 70}}), 6));
        return stroked(sheet, 8).united(cut).united(lines);
    }
    case Glyph::Card: {
        // Hollow card frame with a person on the left and three text lines on the right, the last
        // one shorter.
        QPainterPath frame = stroked(roundRect(10, 22, 80, 58, 9), 8);
        QPainterPath person = circle(33, 44, 8.5);
        QPainterPath body;
        body.moveTo(19, 70);
        // Half-ellipse from (19,70) over the top at (33,56) to (47,70); closeSubpath closes it
        // along y = 70, giving a shoulder shape.
        body.arcTo(QRectF(19, 56, 28, 28), 180, -180);
        body.closeSubpath();
        QPainterPath lines = stroked(polyline({{56, 42}, {78, 42}}), 6)
                                 .united(stroked(polyline({{56, 54}, {78, 54}}), 6))
                                 .united(stroked(polyline({{56, 66}, {70, 66}}), 6));
        return frame.united(person).united(body).united(lines);
    }
    case Glyph::Ledger: {
        QPainterPath frame = stroked(roundRect(14, 16, 72, 68, 8), 8);
        // Header: a rounded bar 20 high plus a square-cornered strip covering its lower half (y
        // 26..36), so the header's top corners follow the frame's rounding and its bottom edge
        // meets the grid square.
        QPainterPath header = roundRect(14, 16, 72, 20, 8).united(roundRect(14, 26, 72, 10, 0));
        QPainterPath grid = stroked(polyline({{14, 54}, {86, 54}}), 5)
                                .united(stroked(polyline({{14, 70}, {86, 70}}), 5))
                                .united(stroked(polyline({{40, 36}, {40, 84}}), 5));
        return frame.united(header).united(grid);
    }
    case Glyph::PersonList: {
        QPainterPath head = circle(31, 36, 13);
        QPainterPath body;
        body.moveTo(10, 78);
        // Box y 54..102, so the half-ellipse rises from (10,78) to its top at (31,54) and closes
        // along y = 78.
        body.arcTo(QRectF(10, 54, 42, 48), 180, -180);
        body.closeSubpath();
        QPainterPath lines = stroked(polyline({{62, 34}, {88, 34}}), 7)
                                 .united(stroked(polyline({{62, 50}, {88, 50}}), 7))
                                 .united(stroked(polyline({{62, 66}, {80, 66}}), 7));
        return head.united(body).united(lines);
    }
    case Glyph::Person: {
        QPainterPath head = circle(50, 34, 17);
        QPainterPath body;
        body.moveTo(20, 88);
        // Box y 58..118, centre at y 88: the arc goes from (20,88) over (50,58) to (80,88) and
        // closes along y = 88.
        body.arcTo(QRectF(20, 58, 60, 60), 180, -180);
        body.closeSubpath();
        return head.united(body);
    }
    case Glyph::Shield:
        return shieldOutline().subtracted(shieldCheck());
    case Glyph::Chart: {
        // L-shaped axes with three bars rising left to right. Each bar ends at y 80 (56+24, 38+42,
        // 22+58), eight units above the axis line.
        QPainterPath axes = stroked(polyline({{12, 10}, {12, 88}, {90, 88}}), 8);
        QPainterPath bars = roundRect(24, 56, 14, 24, 3)
                                .united(roundRect(44, 38, 14, 42, 3))
                                .united(roundRect(64, 22, 14, 58, 3));
        return axes.united(bars);
    }
    case Glyph::Stamp: {
        // The neck (y 28..54) overlaps both the knob (down to y 35) and the base (from y 50), so
        // the union is one piece; the plate line sits below, apart.
        QPainterPath knob = circle(50, 22, 13);
        QPainterPath neck = roundRect(42, 28, 16, 26, 4);
        QPainterPath base = roundRect(18, 50, 64, 20, 6);
        QPainterPath plate = stroked(polyline({{16, 84}, {84, 84}}), 8);
        return knob.united(neck).united(base).united(plate);
    }
    case Glyph::Bank: {
        QPainterPath roof;
        roof.moveTo(50, 8);
        roof.lineTo(90, 30);
        roof.lineTo(10, 30);
        roof.closeSubpath();
        // Stroking the triangle 6 wide and uniting it with itself gives a filled roof with round
        // corners, grown 3 units on every side.
        roof = stroked(roof, 6).united(roof);
        QPainterPath building = roof.united(roundRect(12, 34, 76, 6, 2)).united(roundRect(8, 80, 84, 10, 2));
        // Four columns 9 wide stand between the beam (y 34..40) and the base (y 80..90), spanning
        // y 42..77. The round hole in the pediment is cut last.
        for (qreal x : {18.0, 36.0, 55.0, 73.0})
            building = building.united(roundRect(x, 42, 9, 35, 2));
        return building.subtracted(circle(50, 22, 4.5));
    }
    case Glyph::Gear: {
        QPainterPath gear = circle(50, 50, 30);
        // The tooth spans y 6..28 and the body circle's top is at y 20, so each tooth overlaps the
        // body by 8 units.
        const QPainterPath tooth = roundRect(42, 6, 16, 22, 3);
        for (int i = 0; i < 8; ++i) {
            // Translate, rotate, translate back: this turns about the glyph centre (50,50) rather
            // than the box corner. Eight steps of 45° give eight evenly spaced teeth.
            QTransform t;
            t.translate(50, 50);
            t.rotate(45.0 * i);
            t.translate(-50, -50);
            gear = gear.united(t.map(tooth));
        }
        return gear.subtracted(circle(50, 50, 13));
    }
    case Glyph::Magnifier:
        // A ring 10 wide around radius 24 and a handle 14 wide. The handle starts at (60,60),
        // about 25.5 units from the ring centre, so it meets the ring.
        return stroked(circle(42, 42, 24), 10).united(stroked(polyline({{60, 60}, {84, 84}}), 14));
    case Glyph::Pencil: {
        // Drawn along the x axis, then turned so the tip points to the lower left.
        QPainterPath pencil = roundRect(22, 38, 50, 24, 3);
        QPainterPath tip;
        tip.moveTo(72, 38);
        tip.lineTo(94, 50);
        tip.lineTo(72, 62);
        tip.closeSubpath();
        // The eraser (x 6..18) is a separate rounded block, leaving a 4-unit gap before the body
        // at x 22.
        pencil = pencil.united(tip).united(roundRect(6, 38, 12, 24, 4));
        QTransform t;
        t.translate(50, 50);
        t.rotate(135);
        t.translate(-50, -50);
        return t.map(pencil);
    }
    case Glyph::Quill: {
        // The vane lies between two cubic curves from (86,8) to (28,76). The spine, stroked 4
        // wide, is cut out as a slit. The shaft is united after that cut, so where it crosses the
        // slit near the lower end the shape stays solid.
        QPainterPath vane;
        vane.moveTo(86, 8);
        vane.cubicTo(48, 12, 26, 40, 28, 76);
        vane.cubicTo(54, 72, 78, 48, 86, 8);
        vane.closeSubpath();
        QPainterPath spine = stroked(polyline({{80, 16}, {30, 72}}), 4);
        QPainterPath shaft = stroked(polyline({{36, 64}, {14, 92}}), 6);
        return vane.subtracted(spine).united(shaft);
    }
    case Glyph::Minimize:
        // A single bar below the centre line.
        return stroked(polyline({{22, 58}, {78, 58}}), 13);
    case Glyph::Close:
        return stroked(polyline({{24, 24}, {76, 76}}), 13).united(stroked(polyline({{76, 24}, {24, 76}}), 13));
    }
    // Reached only for a value outside the enum; gives an empty path.
    return {};
}

// Draws a glyph scaled into `box`, with an optional badge in its lower right.
void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QBrush &ink, Badge badge = Badge::None,
               const QColor &badgeRing = kBlue)
{
    // save/restore keeps the caller's transform, pen and brush. Translating then scaling maps the
    // 100-unit box onto box: a 19x19 box scales by 0.19.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(glyphPath(glyph));
    // The badge is drawn in the same glyph units. Its disc is centred at (86,86) with radius 26,
    // so it reaches 112 and hangs 12 units past the box's lower right corner.
    if (badge != Badge::None) {
        QRadialGradient fill(QPointF(74, 74), 30);
        fill.setColorAt(0, kGoldLight);
        fill.setColorAt(1, kGold);
        p.setPen(QPen(badgeRing, 6));
        p.setBrush(fill);
        p.drawEllipse(QPointF(86, 86), 26, 26);
        // A nested call, painted in the already scaled units. It passes no badge, so the recursion
        // stops after one level.
        drawGlyph(p, badge == Badge::Pen ? Glyph::Pencil : Glyph::Magnifier, QRectF(69, 69, 34, 34), kNavy);
    }
    p.restore();
}

// ---------------------------------------------------------------- text

// Draws text aligned in `rect`; on dark ground a soft shadow keeps it crisp. Text is
// never clipped to the rectangle, so a caption that is too long shows up as such.
void drawText(QPainter &p, const QRectF &rect, const QString &text, const QFont &f, const QColor &color,
              int align = Qt::AlignCenter, bool shadow = false)
{
    // OR'ed in, so no caller can turn clipping back on through align.
    align |= Qt::TextDontClip;
    p.save();
    p.setFont(f);
    // The shadow is painted first, 1.2 px lower in translucent black, so the coloured text lies on
    // top of it.
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(rect.translated(0, 1.2), align, text);
    }
    p.setPen(color);
    p.drawText(rect, align, text);
    p.restore();
}

// Splits a caption into at most two lines: as given by '\n', else one line if it
// fits, else two halves of about equal length.
QStringList captionLines(const QString &caption, const QFont &f, qreal width)
{
    // An explicit break always wins, even when the caption would fit on one line, and every part
    // it splits into is kept.
    if (caption.contains(u'\n'))
        return caption.split(u'\n');
    // Measured with the font passed in; drawCaption passes its largest size, so a caption that
    // fits only when smaller is still split.
    if (QFontMetricsF(f).horizontalAdvance(caption) <= width)
        return {caption};
    // The split counts characters, not widths; the first line gets the extra one. Example: 8
    // characters split 4 + 4, 7 characters split 4 + 3.
    const qsizetype half = (caption.size() + 1) / 2;
    return {caption.left(half), caption.mid(half)};
}

// Draws a caption of up to two lines centred in `rect`, shrinking the font until
// every line fits the width and all lines fit the height.
void drawCaption(QPainter &p, const QRectF &rect, const QString &caption, int largest, int smallest,
                 const QColor &color, bool bold)
{
    // The lines are fixed once, at the largest size; shrinking below never joins them back into
    // one line.
    const QStringList lines = captionLines(caption, font(largest, bold), rect.width());
    int size = largest;
    // Tries each size from largest down. If nothing fits, the loop ends at smallest and the text
    // is drawn at that size, overflowing unclipped. Tiles use 16 down to 11 in a 140x40 rectangle.
    for (; size > smallest; --size) {
        const QFontMetricsF fm(font(size, bold));
        qreal widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        if (widest <= rect.width() && fm.height() * lines.size() <= rect.height())
            break;
    }
    const QFont f = font(size, bold);
    const QFontMetricsF fm(f);
    // Line height is capped at an equal share of the rectangle, so the block never grows taller
    // than the rectangle. Example: if the font height were 22, two lines in 40 px would get 20 px
    // each.
    const qreal lineHeight = std::min(fm.height(), rect.height() / lines.size());
    // Starts half the block's height above the centre. For a tile's rectangle (y 74..114) and two
    // 20-px lines, drawing starts at y 74.
    qreal y = rect.center().y() - lineHeight * lines.size() / 2.0;
    for (const QString &line : lines) {
        drawText(p, QRectF(rect.left(), y, rect.width(), lineHeight), line, f, color);
        y += lineHeight;
    }
}

// ---------------------------------------------------------------- shared pieces

// Brand mark: gold rounded square with a navy quill.
void drawBrandMark(QPainter &p, const QRectF &r)
{
    // Leaves its pen and brush set on the painter; callers set their own before drawing again. The
    // gradient runs diagonally from light gold to gold.
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, kGoldLight);
    fill.setColorAt(1, kGold);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Corner radius is 24% of the width. The quill box is inset 16% left and bottom and 14% top
    // and right: for the 50-px mark at (34,40) that is radius 12 and a quill box from (42,47) to
    // (77,82).
    p.drawRoundedRect(r, r.width() * 0.24, r.width() * 0.24);
    drawGlyph(p, Glyph::Quill, r.adjusted(r.width() * 0.16, r.height() * 0.14, -r.width() * 0.14,
                                          -r.height() * 0.16),
              kNavy);
}

// Round teal badge with a white glyph: the icon of a function button.
void drawIconBadge(QPainter &p, const QPointF &center, qreal radius, Glyph glyph, Badge badge)
{
    // The shadow disc sits 2 px below the badge in translucent navy.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0B, 0x25, 0x45, 40));
    p.drawEllipse(center + QPointF(0, 2), radius, radius);  // soft drop shadow

    QLinearGradient fill(center - QPointF(radius, radius), center + QPointF(radius, radius));
    fill.setColorAt(0, kTealLight);
    fill.setColorAt(0.55, kTeal);
    fill.setColorAt(1, kBlue);
    p.setBrush(fill);
    p.drawEllipse(center, radius, radius);
    // A faint white ring 2.5 px inside the edge, drawn with no brush so it adds only a highlight.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(center, radius - 2.5, radius - 2.5);

    // The glyph square is 1.2 radii wide. For a tile's radius of 27, that is a 32.4-px square on
    // the badge centre. The badge ring is kBlue, the colour of the gradient's lower right end,
    // where the badge sits.
    const qreal s = radius * 1.2;
    drawGlyph(p, glyph, QRectF(center.x() - s / 2, center.y() - s / 2, s, s), Qt::white, badge, kBlue);
}

// Faint concentric rings used as background decoration on dark ground.
void drawRings(QPainter &p, const QPointF &center, qreal from, qreal step, int count, int alpha)
{
    // Radii run from, from + step, and so on. For the login picture (40, step 26, 6 rings): 40,
    // 66, 92, 118, 144, 170. The pen and brush stay set afterwards.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, alpha), 1.0));
        p.drawEllipse(center, from + step * i, from + step * i);
    }
}

// ---------------------------------------------------------------- pictures

void drawLoginLeft(QPainter &p, const Picture &pic)
{
    // Painted back to front: ground, glow, rings, dots, brand text, illustration, footer. Each
    // later layer covers the earlier ones.
    const QRectF all(0, 0, pic.width, pic.height);
    // The gradient line runs from the top left to (0.6 × width, height), so the teal end falls in
    // the lower part of the picture.
    QLinearGradient ground(0, 0, pic.width * 0.6, pic.height);
    ground.setColorAt(0, kNavy);
    ground.setColorAt(0.6, kBlue);
    ground.setColorAt(1, kTeal);
    p.fillRect(all, ground);

    // Teal light fading to transparent over a 260-px radius, lifting the area behind the
    // illustration.
    QRadialGradient glow(QPointF(300, 300), 260);
    glow.setColorAt(0, QColor(0x3F, 0xB0, 0xAC, 90));
    glow.setColorAt(1, QColor(0x3F, 0xB0, 0xAC, 0));
    p.fillRect(all, glow);
    drawRings(p, QPointF(360, 40), 40, 26, 6, 22);

    // dotted grid behind the illustration
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    // 8 columns (x 28..126) by 8 rows (y 190..288) make 64 dots.
    for (int x = 28; x < 140; x += 14)
        for (int y = 190; y < 300; y += 14)
            p.drawEllipse(QPointF(x, y), 1.4, 1.4);

    // name and subtitle
    drawBrandMark(p, QRectF(34, 40, 50, 50));
    drawText(p, QRectF(96, 36, 280, 58), kProduct, font(36, true), Qt::white, Qt::AlignLeft | Qt::AlignVCenter,
             true);
    QFont sub = font(21);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    drawText(p, QRectF(36, 108, 340, 32), QString::fromUtf8(pic.caption), sub, kGoldLight,
             Qt::AlignLeft | Qt::AlignVCenter, true);
    p.fillRect(QRectF(36, 148, 44, 3), kGold);

    // illustration: a sheet behind, a form in front, a shield and a rising line
    p.save();
    // The rectangle is centred near the new origin, so the −9° turn tilts it about (176,275).
    // restore() undoes the turn before the form is drawn.
    p.translate(176, 275);
    p.rotate(-9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 45));
    p.drawRoundedRect(QRectF(-78, -92, 150, 186), 12, 12);
    p.restore();

    // The form spans x 118..268 and y 184..374; its shadow copy sits 4 px right and 6 px down.
    const QRectF form(118, 184, 150, 190);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(form.translated(4, 6), 12, 12);
    p.setBrush(QColor(0xFB, 0xFD, 0xFF));
    p.drawRoundedRect(form, 12, 12);
    QPainterPath head;
    head.addRoundedRect(QRectF(form.left(), form.top(), form.width(), 40), 12, 12);
    // A rounded bar 40 tall plus a plain rectangle over its lower half gives a header with only
    // its top corners rounded. simplified() merges the overlap, which the path's default odd-even
    // fill would otherwise leave unpainted.
    head.addRect(QRectF(form.left(), form.top() + 20, form.width(), 20));
    p.setBrush(kTeal);
    p.drawPath(head.simplified());
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(form.left() + 14, form.top() + 15, 64, 8), 4, 4);
    p.setBrush(QColor(0xD5, 0xE0, 0xEA));
    // Placeholder rows at y 240, 256, 272 and 288; the fourth is shorter, like the end of a
    // paragraph.
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(form.left() + 14, form.top() + 56 + i * 16, i == 3 ? 70 : 118, 7), 3.5, 3.5);
    // small bar chart in the lower part of the form
    const qreal base = form.bottom() - 18;
    const qreal bars[] = {22, 36, 28, 48};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 3 ? kGold : kTealLight);
        p.drawRoundedRect(QRectF(form.left() + 16 + i * 20, base - bars[i], 12, bars[i]), 3, 3);
    }

    // shield with a check mark over the corner of the form
    QLinearGradient gold(QPointF(230, 270), QPointF(320, 380));
    gold.setColorAt(0, kGoldLight);
    gold.setColorAt(1, kGold);
    // Maps the 100-unit shield box to 86 px with its corner at (228,270), so the shield covers
    // roughly 228..314 by 270..356, over the form's lower right corner.
    const QTransform place = QTransform::fromTranslate(228, 270).scale(0.86, 0.86);
    p.setBrush(QColor(0, 0, 0, 70));
    // The copy keeps place unchanged for the gold shield. The extra translation acts in the scaled
    // units, so the shadow is offset by 4.3 by 6.02 px.
    p.drawPath(QTransform(place).translate(5, 7).map(shieldOutline()));
    p.setBrush(gold);
    p.drawPath(place.map(shieldOutline()));
    p.setBrush(Qt::white);
    p.drawPath(place.map(shieldCheck()));

    // rising trend line with points
    QPainterPath trend = polyline({{40, 360}, {70, 340}, {92, 348}, {116, 318}});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(kGoldLight, 200), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trend);
    p.setPen(Qt::NoPen);
    p.setBrush(kGoldLight);
    for (const QPointF &pt : {QPointF(40, 360), QPointF(70, 340), QPointF(92, 348), QPointF(116, 318)})
        p.drawEllipse(pt, 3.5, 3.5);

    QFont foot = font(12);
    foot.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    // Must match the slogan literal in pickFont, which checks these characters against the
    // candidate fonts.
    drawText(p, QRectF(36, 386, 200, 20), QStringLiteral("安全 · 便捷 · 高效"), foot, QColor(255, 255, 255, 150),
             Qt::AlignLeft | Qt::AlignVCenter);
}

void drawLoginRight(QPainter &p, const Picture &pic)
{
    // Only the header (110 px) and the wave at the bottom are decorated, leaving the plain paper
    // between them for the form.
    p.fillRect(QRectF(0, 0, pic.width, pic.height), kPaper);

    // header with the title
    const QRectF header(0, 0, pic.width, 110);
    QLinearGradient ground(header.topLeft(), header.bottomRight());
    ground.setColorAt(0, kBlue);
    ground.setColorAt(1, kTeal);
    p.fillRect(header, ground);
    // Centred just outside the top right corner, so only arcs show; paint outside the image is
    // dropped.
    drawRings(p, QPointF(pic.width + 10, -10), 30, 22, 5, 24);
    const QPointF c(pic.width / 2.0, 40);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawEllipse(c, 22, 22);
    // The glyph box is shifted one pixel up from the 22-px circle's centre at (109,40).
    drawGlyph(p, pic.glyph, QRectF(c.x() - 14, c.y() - 15, 28, 28), Qt::white);
    QFont title = font(20, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    drawText(p, QRectF(0, 68, pic.width, 30), QString::fromUtf8(pic.caption), title, Qt::white, Qt::AlignCenter,
             true);
    // The gold line fades from transparent at both edges to full at the middle; it covers the
    // header's bottom 3 px (y 107..110).
    QLinearGradient accent(0, 0, pic.width, 0);
    accent.setColorAt(0, withAlpha(kGold, 0));
    accent.setColorAt(0.5, kGold);
    accent.setColorAt(1, withAlpha(kGold, 0));
    p.fillRect(QRectF(0, 107, pic.width, 3), accent);

    // below the form: a quiet wave and the product name
    QPainterPath wave;
    // The wave starts at y 380 on the left and 368 on the right, and the product name is drawn on
    // it at y 388..408.
    wave.moveTo(0, 380);
    wave.cubicTo(60, 360, 140, 400, pic.width, 368);
    wave.lineTo(pic.width, pic.height);
    wave.lineTo(0, pic.height);
    wave.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE2, 0xEC, 0xF3));
    p.drawPath(wave);
    drawText(p, QRectF(0, 388, pic.width, 20), kProduct, font(11), QColor(0x7C, 0x92, 0xA8));
}

void drawLoginButton(QPainter &p, const Picture &pic, bool primary)
{
    // The paper ground fills the corners outside the rounded button, so they match the login
    // window's ground.
    p.fillRect(QRectF(0, 0, pic.width, pic.height), kPaper);
    // The body is inset 1 px, plus 2 more at the bottom, leaving room for the shadow drawn 1.5 px
    // lower. For 80x32 the body is (1,1,78,29).
    const QRectF body(1, 1, pic.width - 2, pic.height - 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0B, 0x25, 0x45, 40));
    p.drawRoundedRect(body.translated(0, 1.5), 6, 6);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    if (primary) {
        fill.setColorAt(0, kTealLight);
        fill.setColorAt(1, kTeal);
        p.setPen(QPen(kTeal.darker(115), 1));
    } else {
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, QColor(0xE4, 0xEB, 0xF1));
        p.setPen(QPen(QColor(0x9D, 0xB1, 0xC4), 1));
    }
    p.setBrush(fill);
    // The half-pixel inset puts the 1-px border on pixel centres, keeping it sharp.
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFont f = font(15, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    // letter spacing also trails the last character; shift right to stay centred
    drawText(p, body.translated(3, 0), QString::fromUtf8(pic.caption), f, primary ? Qt::white : kInk,
             Qt::AlignCenter, primary);
}

// Banner ground: navy at both ends (where the window buttons sit), brighter inside.
QLinearGradient bannerGround(qreal width)
{
    // Navy covers 0..0.04 and 0.96..1; at 800 px that is 32 px at each end, wider than the 24-px
    // zone drawBanner keeps clear for the chips.
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(0.04, kNavy);
    g.setColorAt(0.45, kBlue);
    g.setColorAt(0.78, kTeal.darker(130));
    g.setColorAt(0.96, kNavy);
    g.setColorAt(1, kNavy);
    return g;
}

void drawBanner(QPainter &p, const Picture &pic)
{
    const QRectF all(0, 0, pic.width, pic.height);
    p.fillRect(all, bannerGround(pic.width));

    // decoration on the right, kept clear of the 24 px end zone
    p.save();
    // Clips to x 420..776 (width 800 − 24 − 420 = 356), so the rings and trend stay on the right
    // but out of the end zone.
    p.setClipRect(QRectF(420, 0, pic.width - 24 - 420, pic.height));
    // Centred at y 100, below the 77-px banner, so only the upper arcs of the rings show.
    drawRings(p, QPointF(690, 100), 40, 20, 6, 20);
    QPainterPath trend = polyline({{520, 58}, {570, 44}, {610, 50}, {660, 30}, {700, 36}, {740, 18}});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(kGoldLight, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trend);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(kGoldLight, 170));
    for (const QPointF &pt : {QPointF(570, 44), QPointF(660, 30), QPointF(740, 18)})
        p.drawEllipse(pt, 3, 3);
    p.restore();

    // brand mark, product name, separator, subtitle
    drawBrandMark(p, QRectF(40, 17, 42, 42));
    const QFont name = font(30, true);
    // Measured in the chosen family, so the separator and subtitle follow the name at any width:
    // the separator sits at 94 + width + 16. The text rectangle gets 4 px of slack.
    const qreal nameWidth = QFontMetricsF(name).horizontalAdvance(kProduct);
    drawText(p, QRectF(94, 10, nameWidth + 4, 56), kProduct, name, Qt::white, Qt::AlignLeft | Qt::AlignVCenter,
             true);
    const qreal sepX = 94 + nameWidth + 16;
    p.fillRect(QRectF(sepX, 26, 1.5, 26), withAlpha(kGoldLight, 160));
    QFont sub = font(22);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    drawText(p, QRectF(sepX + 16, 10, 320, 56), QString::fromUtf8(pic.caption), sub, kGoldLight,
             Qt::AlignLeft | Qt::AlignVCenter, true);

    // gold hairline at the foot, fading out before the ends
    QLinearGradient line(0, 0, pic.width, 0);
    // Outside the first and last stops a gradient keeps the end colours, so the line is
    // transparent from 0 to 0.03 × 800 = 24 px at each end, matching the end zone.
    line.setColorAt(0.03, withAlpha(kGold, 0));
    line.setColorAt(0.3, kGold);
    line.setColorAt(0.7, kGold);
    line.setColorAt(0.97, withAlpha(kGold, 0));
    p.fillRect(QRectF(0, pic.height - 3, pic.width, 3), line);
}

void drawWindowButton(QPainter &p, const Picture &pic)
{
    // Navy ground, like the banner ends where the chips sit. The chip is inset half a pixel so its
    // 1-px border falls on pixel centres.
    p.fillRect(QRectF(0, 0, pic.width, pic.height), kNavy);
    const QRectF chip(0.5, 0.5, pic.width - 1, pic.height - 1);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(QColor(255, 255, 255, 34));
    p.drawRoundedRect(chip, 4, 4);
    // The glyph box is inset 2.5 px: 13x13 on an 18-px chip.
    drawGlyph(p, pic.glyph, QRectF(2.5, 2.5, pic.width - 5, pic.height - 5), Qt::white);
}

void drawSection(QPainter &p, const Picture &pic, bool active)
{
    const QRectF all(0, 0, pic.width, pic.height);
    // The icon disc is centred at x 25. The caption runs from x 48 to width − 12 (x 137 of 149, 89
    // px wide), leaving the right end for the active chevron.
    const QPointF iconCenter(25, pic.height / 2.0);
    const QRectF captionRect(48, 0, pic.width - 48 - 12, pic.height);
    const QString caption = QString::fromUtf8(pic.caption);
    // Bold only when active. Only the active caption gets a shadow, since only it lies on dark
    // ground.
    QFont f = font(17, active);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);

    if (active) {
        QLinearGradient ground(0, 0, pic.width, pic.height);
        ground.setColorAt(0, kTeal);
        ground.setColorAt(1, kBlue);
        p.fillRect(all, ground);
        p.fillRect(QRectF(0, 0, pic.width, 1), QColor(255, 255, 255, 60));
        p.fillRect(QRectF(0, pic.height - 1, pic.width, 1), kNavy);
        // A 5-px gold strip on the left edge, drawn over the top highlight and the navy bottom
        // line.
        p.fillRect(QRectF(0, 0, 5, pic.height), kGold);

        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawEllipse(iconCenter, 15, 15);
        drawGlyph(p, pic.glyph, QRectF(iconCenter.x() - 9.5, iconCenter.y() - 9.5, 19, 19), kNavy);
        drawText(p, captionRect, caption, f, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, true);

        // chevron pointing at the content
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kGoldLight, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron's middle point lies at (width − 12, height / 2): (137, 24.5) for a 149x49
        // button.
        const qreal cx = pic.width - 12, cy = pic.height / 2.0;
        p.drawPath(polyline({{cx - 3, cy - 6}, {cx + 3, cy}, {cx - 3, cy + 6}}));
    } else {
        QLinearGradient ground(0, 0, 0, pic.height);
        ground.setColorAt(0, QColor(0xF8, 0xFB, 0xFD));
        ground.setColorAt(1, QColor(0xDD, 0xE7, 0xEF));
        p.fillRect(all, ground);
        p.fillRect(QRectF(0, 0, pic.width, 1), Qt::white);
        p.fillRect(QRectF(0, pic.height - 1, pic.width, 1), kLine);

        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(iconCenter, 15, 15);
        drawGlyph(p, pic.glyph, QRectF(iconCenter.x() - 9.5, iconCenter.y() - 9.5, 19, 19), Qt::white);
        drawText(p, captionRect, caption, f, kInk, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void drawTile(QPainter &p, const Picture &pic)
{
    const QRectF all(0, 0, pic.width, pic.height);
    // The panel colour shows only in the corners outside the rounded card, which is inset 2.5 px.
    p.fillRect(all, QColor(0xF3, 0xF6, 0xFA));  // the main window's panel colour
    const QRectF card = all.adjusted(2.5, 2.5, -2.5, -2.5);
    QLinearGradient ground(card.topLeft(), card.bottomLeft());
    ground.setColorAt(0, Qt::white);
    ground.setColorAt(1, QColor(0xEE, 0xF4, 0xF8));
    p.setPen(QPen(kLine, 1));
    p.setBrush(ground);
    p.drawRoundedRect(card, 10, 10);
    // thin teal accent along the top edge of the card
    p.save();
    // Clipping to the card's rounded outline makes the 3-px top strip follow the rounded corners;
    // restore() removes the clip.
    QPainterPath clip;
    clip.addRoundedRect(card, 10, 10);
    p.setClipPath(clip);
    p.fillRect(QRectF(card.left(), card.top(), card.width(), 3), withAlpha(kTeal, 200));
    p.restore();

    // The badge at (80,41) with radius 27 spans y 14..68 (its shadow reaches 70), above the
    // caption rectangle at y 74..114.
    drawIconBadge(p, QPointF(pic.width / 2.0, 41), 27, pic.glyph, pic.badge);
    drawCaption(p, QRectF(10, 74, pic.width - 20, 40), QString::fromUtf8(pic.caption), 16, 11, kInk, false);
}

void draw(QPainter &p, const Picture &pic)
{
    // A Kind without a case draws nothing, leaving the white fill main put in the image.
    switch (pic.kind) {
    case Kind::LoginLeft: return drawLoginLeft(p, pic);
    case Kind::LoginRight: return drawLoginRight(p, pic);
    case Kind::ButtonPrimary: return drawLoginButton(p, pic, true);
    case Kind::ButtonPlain: return drawLoginButton(p, pic, false);
    case Kind::Banner: return drawBanner(p, pic);
    case Kind::WindowButton: return drawWindowButton(p, pic);
    case Kind::SectionOff: return drawSection(p, pic, false);
    case Kind::SectionOn: return drawSection(p, pic, true);
    case Kind::Tile: return drawTile(p, pic);
    }
}

// ---------------------------------------------------------------- font

// Returns the family to draw with: the first named CJK family that is installed,
// else whatever fontconfig falls back to, provided every character of every
// caption can be shown. Empty when no font can: the pictures would show boxes.
QString pickFont()
{
    // Candidates in order of preference: families from a fixed font file when it exists (skipping
    // names that contain "Mono"), then four listed families where installed (matched
    // case-insensitively, added under the listed spelling), then the application's default family.
    QStringList candidates;
    const QString bundled = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (QFileInfo::exists(bundled)) {
        // Registers the file with this process's font database only; nothing is installed.
        const int id = QFontDatabase::addApplicationFont(bundled);
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!family.contains(QStringLiteral("Mono")))
                candidates << family;
    }
    const QStringList installed = QFontDatabase::families();
    for (const char *family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC",
                               "Droid Sans Fallback"})
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            candidates << QLatin1String(family);
    candidates << QGuiApplication::font().family();

    // Coverage text: the footer slogan, the product name and every caption with its '\n' removed.
    QString text = QStringLiteral("安全 · 便捷 · 高效") + kProduct;
    for (const Picture &pic : pictures())
        text += QString::fromUtf8(pic.caption).remove(u'\n');

    for (const QString &family : candidates) {
        QFont f(family);
        f.setPixelSize(16);
        const QFontMetricsF fm(f);
        // One fixed code point is required first, so a family must have it even if no caption used
        // it.
        bool complete = fm.inFontUcs4(0x7533);  // 申
        // Once a character is missing, && skips further lookups; the family is only accepted if
        // every code point is present.
        for (const char32_t ch : text.toUcs4())
            complete = complete && fm.inFontUcs4(ch);
        if (complete)
            return family;
    }
    // Empty when no candidate covers the text; main then stops with status 1 before writing any
    // picture.
    return {};
}

}  // namespace

// The application icon for the desktop menu: the brand mark on a transparent
// ground, with a small margin as icon themes expect.
static int drawIcons(const QString &folder, const QStringList &sizes)
{
    // Sizes are handled in the order given. The first bad size stops with status 2, leaving the
    // folders of earlier sizes written.
    for (const QString &text : sizes) {
        bool ok = false;
        const int size = text.toInt(&ok);
        // Accepts 16..1024 px. The folder is named after the text as given, so "048" draws 48 px
        // into a folder named "048".
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "draw_images: bad icon size %s\n", qPrintable(text));
            return 2;
        }
        // A premultiplied ARGB image filled transparent, so the rounded mark keeps transparent
        // corners in the PNG.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            // The margin is 1/16 of the size: a 48-px icon gets 3 px on each side and a 42-px
            // mark.
            const qreal margin = size / 16.0;
            drawBrandMark(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        }
        const QString dir = QDir(folder).filePath(text);
        const QString path = QDir(dir).filePath(QStringLiteral("quillmere.png"));
        // mkpath creates any missing parent folders; failure to create the folder or to write the
        // file gives status 1.
        if (!QDir().mkpath(dir) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    // Created first, because the font database and the font metrics used below need the
    // application object.
    QGuiApplication app(argc, argv);
    // Needs at least one size. "--icons <folder>" alone falls through to the usage error, and
    // "--icons" as the only argument is taken as the output folder name. The icons path needs no
    // font, so it runs before pickFont.
    if (argc >= 4 && QByteArray(argv[1]) == "--icons") {
        QStringList sizes;
        for (int i = 3; i < argc; ++i)
            sizes << QString::fromLocal8Bit(argv[i]);
        return drawIcons(QString::fromLocal8Bit(argv[2]), sizes);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images <output-folder>\n"
                             "       draw_images --icons <icon-folder> <size>...\n");
        return 2;
    }
    // Must be set before any picture is drawn, because font() builds every text font from it.
    g_family = pickFont();
    if (g_family.isEmpty()) {
        std::fprintf(stderr,
                     "draw_images: no font with Chinese characters found; install fonts-wqy-microhei "
                     "(or Noto Sans CJK SC) and run again\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "draw_images: cannot create %s\n", argv[1]);
        return 1;
    }

    for (const Picture &pic : pictures()) {
        // RGB32 with no alpha, since JPEG stores none. The white fill is the ground under any area
        // a draw routine leaves unpainted.
        QImage image(pic.width, pic.height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            draw(p, pic);
        }
        const QString path = QDir(folder).filePath(QString::fromUtf8(pic.file));
        // JPEG quality is 92. The first write failure stops with status 1; files already written
        // stay in place.
        if (!image.save(path, "JPEG", 92)) {
            std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
