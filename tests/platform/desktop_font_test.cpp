// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_font.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <optional>
#include <vector>

namespace {

// One setting of an XSETTINGS property: its type (0 integer, 1 string, 2 colour), name and, for a
// string, its value.
struct Setting {
    quint8 type;
    QByteArray name;
    QByteArray value;
};

// The property as a manager writes it, in the byte order `order` (0 least significant first).
class SettingsWriter {
public:
    // The order is kept as given and not checked, so a case can pass a value that stands for
    // neither byte order.
    explicit SettingsWriter(quint8 order) : order(order) {}

    // Appends to the member `data` without clearing it, so one writer makes one property; a second
    // call would put a second header after the first. `count` goes into the header as given, apart
    // from the number of settings, so that a case can make the two disagree.
    QByteArray write(const std::vector<Setting>& settings, quint32 count) {
        data.append(char(order));
        data.append(3, '\0');
        card32(7);  // the serial
        card32(count);
        for (const Setting& setting : settings) {
            data.append(char(setting.type));
            data.append('\0');
            card16(quint16(setting.name.size()));
            padded(setting.name);
            card32(1);
            if (setting.type == 0) {
                card32(42);
            } else if (setting.type == 1) {
                // The length leaves out the padding that follows the value; a reader has to round
                // it up to a multiple of 4 to reach the next setting.
                card32(quint32(setting.value.size()));
                padded(setting.value);
            } else {
                // Four 16-bit channels, already a multiple of 4. Type 9 of "unknown_type_first"
                // takes this branch too.
                data.append(8, '\x7f');
            }
        }
        return data;
    }

private:
    void card16(quint16 value) {
        uchar bytes[2];
        // Every order but 0 writes the most significant byte first, so "unknown_byte_order"
        // differs from a big-endian property only in its first byte, 2.
        order ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        data.append(reinterpret_cast<const char*>(bytes), 2);
    }
    void card32(quint32 value) {
        uchar bytes[4];
        order ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        data.append(reinterpret_cast<const char*>(bytes), 4);
    }
    void padded(const QByteArray& bytes) {
        data.append(bytes);
        // The outer % 4 turns a padding of 4 into none: a 13-byte name gets 3 zero bytes, a
        // 12-byte one gets 0 and not 4.
        data.append(int((4 - bytes.size() % 4) % 4), '\0');
    }

    quint8 order;
    QByteArray data;
};

const Setting kFont{1, "Gtk/FontName", "Noto Sans 11"};
// Its 13-byte name needs 3 bytes of padding, while the name and value of kFont, 12 bytes each,
// need none. Placed before kFont, it shows whether the reader steps over padding.
const Setting kTheme{1, "Net/ThemeName", "Greybird"};
const Setting kDpi{0, "Xft/DPI", {}};
const Setting kColour{2, "Gtk/Colour", {}};

struct SettingsCase {
    const char* name;
    quint8 order;
    std::vector<Setting> settings;
    int count_more;  // what the count says beyond the settings written
    int cut;         // bytes cut off the end
    // nullopt where no string is to be found; a string that is there but empty is an empty
    // QByteArray, which is a different result.
    std::optional<QByteArray> font;
};

class XsettingsString : public testing::TestWithParam<SettingsCase> {};

TEST_P(XsettingsString, FindsTheFontName) {
    const SettingsCase& c = GetParam();
    QByteArray data =
        SettingsWriter(c.order).write(c.settings, quint32(int(c.settings.size()) + c.count_more));
    // Cutting after writing leaves the count and lengths in the data as they were, so they now
    // promise more bytes than there are.
    data.chop(c.cut);
    EXPECT_EQ(xsettings_string(data, "Gtk/FontName"), c.font);
}

// kFont alone takes 48 bytes, a header of 12 and a setting of 36. A cut of 3 leaves 9 of the
// value's 12 bytes; a cut of 32 leaves 16, which end just before the setting's name. A
// `count_more` of 2 makes the header claim 3 settings, yet the font, being first, is still
// expected.
INSTANTIATE_TEST_SUITE_P(
    Properties, XsettingsString,
    testing::Values(
        SettingsCase{"alone", 0, {kFont}, 0, 0, QByteArray("Noto Sans 11")},
        SettingsCase{"most_significant_first", 1, {kFont}, 0, 0, QByteArray("Noto Sans 11")},
        SettingsCase{"after_every_type",
                     0,
                     {kDpi, kColour, kTheme, kFont},
                     0,
                     0,
                     QByteArray("Noto Sans 11")},
        SettingsCase{"big_endian_after_every_type",
                     1,
                     {kColour, kDpi, kTheme, kFont},
                     0,
                     0,
                     QByteArray("Noto Sans 11")},
        // A name that needs no padding, and an empty value.
        SettingsCase{"empty_value", 0, {kTheme, {1, "Gtk/FontName", ""}}, 0, 0, QByteArray()},
        SettingsCase{"not_set", 0, {kDpi, kTheme}, 0, 0, std::nullopt},
        SettingsCase{"an_integer_of_that_name", 0, {{0, "Gtk/FontName", {}}}, 0, 0, std::nullopt},
        SettingsCase{"no_settings", 0, {}, 0, 0, std::nullopt},
        SettingsCase{"count_beyond_the_data", 0, {kTheme}, 3, 0, std::nullopt},
        SettingsCase{"found_before_a_short_count", 0, {kFont}, 2, 0, QByteArray("Noto Sans 11")},
        SettingsCase{"value_cut_short", 0, {kFont}, 0, 3, std::nullopt},
        SettingsCase{"header_only", 0, {kFont}, 0, 32, std::nullopt},
        SettingsCase{"unknown_type_first", 0, {{9, "X/Y", {}}, kFont}, 0, 0, std::nullopt},
        SettingsCase{"unknown_byte_order", 2, {kFont}, 0, 0, std::nullopt}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(XsettingsStringBytes, NothingFromEmptyOrRandomBytes) {
    EXPECT_EQ(xsettings_string({}, "Gtk/FontName"), std::nullopt);
    // The size of 12 is passed because the literal begins with a zero byte, where a plain C string
    // would end. The bytes are a whole little-endian header that claims 4294967295 settings with
    // none following, so the count can't be relied on for looping or allocating.
    EXPECT_EQ(xsettings_string(QByteArray("\0\0\0\0\1\0\0\0\xff\xff\xff\xff", 12), "Gtk/FontName"),
              std::nullopt);
}

struct FontCase {
    const char* name;
    const char* description;
    double scaling;
    // The size here is after scaling; nullopt means the description is refused as a whole, with no
    // family given without a size.
    std::optional<DesktopFont> font;
};

class FontDescription : public testing::TestWithParam<FontCase> {};

TEST_P(FontDescription, GivesFamilyAndPoints) {
    const FontCase& c = GetParam();
    EXPECT_EQ(parse_font_description(QString::fromUtf8(c.description), c.scaling), c.font);
}

// The size is the last word, and style words before it are left out of the family, whatever their
// case; "Bold Italic 11" then has no family left and gives nothing. Of a comma-separated list the
// first family is expected. Scaling multiplies the size, 11 * 1.25 = 13.75, and the fractions used
// are exact in binary, so the results can be compared for equality.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, FontDescription,
    testing::Values(
        FontCase{"family_and_size", "Cantarell 11", 1, DesktopFont{"Cantarell", 11}},
        FontCase{"two_words", "Noto Sans 11", 1, DesktopFont{"Noto Sans", 11}},
        FontCase{"weight", "Noto Sans Bold 11", 1, DesktopFont{"Noto Sans", 11}},
        FontCase{"several_styles", "Ubuntu Light Italic Semi-Condensed 10.5", 1,
                 DesktopFont{"Ubuntu", 10.5}},
        FontCase{"style_in_capitals", "DejaVu Sans BOOK 9", 1, DesktopFont{"DejaVu Sans", 9}},
        FontCase{"family_list", "DejaVu Sans, Sans 10", 1, DesktopFont{"DejaVu Sans", 10}},
        FontCase{"comma_before_style", "Comic Sans MS, Bold 12", 1,
                 DesktopFont{"Comic Sans MS", 12}},
        FontCase{"trailing_comma", "Noto Sans, 11", 1, DesktopFont{"Noto Sans", 11}},
        FontCase{"extra_spaces", "  Noto   Sans  11 ", 1, DesktopFont{"Noto Sans", 11}},
        FontCase{"large_text", "Cantarell 11", 1.25, DesktopFont{"Cantarell", 13.75}},
        FontCase{"smaller_text", "Cantarell 12", 0.5, DesktopFont{"Cantarell", 6}},
        FontCase{"size_in_pixels", "Sans 12px", 1, std::nullopt},
        FontCase{"no_size", "Noto Sans", 1, std::nullopt},
        FontCase{"size_only", "11", 1, std::nullopt},
        FontCase{"styles_only", "Bold Italic 11", 1, std::nullopt},
        FontCase{"zero_size", "Cantarell 0", 1, std::nullopt},
        FontCase{"negative_size", "Cantarell -11", 1, std::nullopt},
        FontCase{"zero_scaling", "Cantarell 11", 0, std::nullopt},
        FontCase{"negative_scaling", "Cantarell 11", -1.25, std::nullopt},
        FontCase{"empty", "", 1, std::nullopt}),
    [](const testing::TestParamInfo<FontCase>& info) { return info.param.name; });

}  // namespace
