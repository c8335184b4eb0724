/*
 * Checks the HTML sanitizer only through its public functions, with each case compared to exact
 * expected output. SanitizeHtml must keep ordinary feed formatting in one normal serialized form.
 * It must drop scripts, frames, forms, self-fetching elements and page-covering styles, and its
 * output must sanitize again to itself. HtmlShownText and HtmlAttributeText decode feed text for
 * display or attribute use, and the two escape helpers quote text and attribute values.
 * ContentSecurityPolicy builds a policy from three download switches, and
 * WithContentSecurityPolicy places it in a page as a meta element.
 */
#include "support/qt_printers.h"
#include "views/html_sanitizer.h"

#include <gtest/gtest.h>

namespace {

// The expected strings show the serializer's normal form: attribute values are written
// double-quoted, &#233; becomes the character while &amp;, &lt; and &gt; stay escaped, implied end
// tags and tbody are written out, valueless attributes get ="", and unknown elements and form keep
// only their content.
TEST(HtmlSanitizer, KeepsOrdinaryMarkupAndText) {
    // UTF-16 literals let the CJK characters and the emoji outside the BMP reach QString through
    // fromUtf16 without any source-encoding step.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"<p>Caf&#233; <b class=x>bold</b> &amp; <i>more</i></p>",
         u"<p>Café <b class=\"x\">bold</b> &amp; <i>more</i></p>"},
        {u"plain text, 2 < 3 > 1", u"plain text, 2 &lt; 3 &gt; 1"},
        {u"<a href=\"http://example.com/?a=1&amp;b=2\" title='say \"hi\"'>link</a>",
         u"<a href=\"http://example.com/?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">link</a>"},
        {u"<ul><li>one<li>two</ul><ol start=3><li>three</ol>",
         u"<ul><li>one</li><li>two</li></ul><ol start=\"3\"><li>three</li></ol>"},
        {u"<table border=1><tr><td colspan=2>cell</td></tr></table>",
         u"<table border=\"1\"><tbody><tr><td colspan=\"2\">cell</td></tr></tbody></table>"},
        {u"<figure><img src=\"https://e.org/a.png\" alt=\"A\" width=10><figcaption>c</figcaption>"
         u"</figure>",
         u"<figure><img src=\"https://e.org/a.png\" alt=\"A\" width=\"10\"><figcaption>c"
         u"</figcaption></figure>"},
        {u"<blockquote cite=\"http://q.example/\">q</blockquote><pre>\n\ncode\n</pre><br><hr>",
         u"<blockquote cite=\"http://q.example/\">q</blockquote><pre>\n\ncode\n</pre><br><hr>"},
        {u"<video controls poster=\"http://v.example/p.jpg\"><source "
         u"src=\"http://v.example/v.webm\""
         u" type=\"video/webm\"></video><audio src=\"http://a.example/a.mp3\" autoplay></audio>",
         u"<video controls=\"\" poster=\"http://v.example/p.jpg\"><source "
         u"src=\"http://v.example/v.webm\" type=\"video/webm\"></video><audio "
         u"src=\"http://a.example/a.mp3\" autoplay=\"\"></audio>"},
        {u"<p style=\"color: red; font-size: 10px\">styled</p>",
         u"<p style=\"color: red; font-size: 10px\">styled</p>"},
        {u"<a href=\"relative/page.html\">r</a><a href=\"#top\">t</a><a href=\"mailto:a@b.c\">m</a>"
         u"<a href=\"nimbrel://nimbrel/links_to_open?12\">add</a>",
         u"<a href=\"relative/page.html\">r</a><a href=\"#top\">t</a><a href=\"mailto:a@b.c\">m</a>"
         u"<a href=\"nimbrel://nimbrel/links_to_open?12\">add</a>"},
        {u"<p style=\"FONT-FAMILY: 'Times New Roman', serif;font-size:1.2em;\">f</p>",
         u"<p style=\"font-family: 'times new roman', serif; font-size: 1.2em\">f</p>"},
        {u"a\u00a0b <i title='1 < 2 & \u00a0'>c</i>",
         u"a&nbsp;b <i title=\"1 &lt; 2 &amp; &nbsp;\">c</i>"},
        {u"<unknown-tag>inside</unknown-tag><font face=Arial>f</font><form><p>in a form</p></form>",
         u"inside<font face=\"Arial\">f</font><p>in a form</p>"},
        {u"\u4e2d\u6587 \U0001F600", u"\u4e2d\u6587 \U0001F600"},
        {u"", u""},
    };
    // The input is streamed on failure so the message names the one failing case among the many in
    // the array.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SanitizeHtml(QString::fromUtf16(in)), QString::fromUtf16(out))
            << QString::fromUtf16(in).toStdString();
}

// Removed elements here also lose their content (script, iframe, object, style, svg, template,
// xmp), while form keeps its plain text. Bad attributes go one at a time: handlers, target, ping
// and href, src or srcset with a refused scheme vanish and their element stays.
TEST(HtmlSanitizer, RemovesWhatRunsFetchesByItselfOrCoversThePage) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"a<script>alert(1)</script>b", u"ab"},
        {u"<img src=x onerror=\"alert(1)\" ONLOAD=y>", u"<img src=\"x\">"},
        {u"<iframe srcdoc=\"<link rel=stylesheet href=http://e/s.css>\">f</iframe>x", u"x"},
        {u"<iframe src=\"http://e/frame\"></iframe><frameset><frame src=x></frameset>x", u"x"},
        {u"<object data=x><embed src=y>fallback</object>z", u"z"},
        {u"<form action=http://e/f><input name=q><button>go</button><select><option>o</option>"
         u"</select><textarea>t</textarea>text</form>",
         u"text"},
        {u"<meta http-equiv=refresh content=\"0;url=about:blank\"><base href=http://e/>"
         u"<link rel=stylesheet href=http://e/s.css><link rel=preload as=font href=http://e/f>x",
         u"x"},
        {u"<style>@import url(http://e/s.css);</style>x", u"x"},
        {u"<style>@import 'http://e/s.css';</style>x", u"x"},
        {u"<style>@font-face { font-family: f; src: url(http://e/f.woff) }</style>x", u"x"},
        {u"<style>body { background: url(http://e/track.png) }</style>x", u"x"},
        {u"<style>div { position : fixed; top: 0 }</style>x", u"x"},
        {u"<style>@im\\70 ort 'http://e/s.css';</style>x", u"x"},
        {u"<div style=\"position: fixed; top: 0; color: blue\">over</div>",
         u"<div style=\"color: blue\">over</div>"},
        {u"<div style=\"POSITION:ABSOLUTE\">over</div>", u"<div>over</div>"},
        {u"<div style=\"posi\\74ion: fixed\">over</div>", u"<div>over</div>"},
        {u"<div style=\"width: expression(alert(1))\">x</div>", u"<div>x</div>"},
        {u"<a href=\"javascript:alert(1)\">j</a><a href=\" JaVa\tScRiPt:alert(1)\">k</a>",
         u"<a>j</a><a>k</a>"},
        {u"<a href=\"about:blank\">blank</a><a href=\"file:///etc/passwd\">f</a>"
         u"<a href=\"data:text/html,x\">d</a><a href=\"vbscript:x\">v</a>",
         u"<a>blank</a><a>f</a><a>d</a><a>v</a>"},
        {u"<img src=\"data:image/png;base64,AAAA\"><img src=\"data:text/html,x\">",
         u"<img src=\"data:image/png;base64,AAAA\"><img>"},
        {u"<img srcset=\"http://e/a.png 1x, javascript:x 2x\">", u"<img>"},
        {u"<svg><image href=\"http://e/i.png\"/><style>@import 'x'</style></svg>"
         u"<math><mi>x</mi></math>after",
         u"after"},
        {u"<noscript><img src=http://e/n.png></noscript><template><p>t</p></template>x", u"x"},
        {u"<xmp><p>shown as text</p></xmp><noembed>n</noembed><noframes>f</noframes>x", u"x"},
        {u"<p>a</p><plaintext><p>everything after it</p>", u"<p>a</p>"},
        {u"<a href=x target=_blank ping=http://e/p>l</a>", u"<a href=\"x\">l</a>"},
        {u"<!-- comment --><title>t</title><p>kept</p>", u"<p>kept</p>"},
        {u"<p>unclosed <b>bold", u"<p>unclosed <b>bold</b></p>"},
        {u"</body></html><p>after the end</p>", u"<p>after the end</p>"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SanitizeHtml(QString::fromUtf16(in)), QString::fromUtf16(out))
            << QString::fromUtf16(in).toStdString();
}

// The whole deep input takes the text fallback: tags are stripped but their content is kept, even
// inside script. So "<script>x</script>" leaves "x", &amp; stays escaped and the bare < becomes
// &lt;. The second expectation checks that this fallback output is itself a fixed point.
TEST(HtmlSanitizer, MarkupTooDeepToParseInTimeShowsAsText) {
    // The parser needs seconds for 20,000 nested elements; past a few thousand the text is
    // shown without its tags instead, escaped like any text.
    QString deep;
    for (int i = 0; i < 200'000; ++i)
        deep += u"<div>";
    deep += u"deep &amp; <script>x</script> 1 < 2";
    EXPECT_EQ(SanitizeHtml(deep), u"deep &amp; x 1 &lt; 2");
    EXPECT_EQ(SanitizeHtml(SanitizeHtml(deep)), SanitizeHtml(deep));

    // Elements a later sibling closes, and closed ones, do not count as nesting.
    QString flat;
    // Each repetition opens p, which li closes, and the next li closes the previous li, so nesting
    // stays shallow however many copies follow.
    for (int i = 0; i < 10'000; ++i)
        flat += u"<p>para<li>item<div><b>b</b></div>";
    const QString sanitized = SanitizeHtml(flat);
    // All 10,000 div and b groups surviving with their tags shows the flat input went through the
    // tree path; the text fallback would have removed every tag.
    EXPECT_EQ(sanitized.count(u"<div><b>b</b></div>"), 10'000);
}

// Styles that would move content over the rest of the page, or out of the flow, next to the
// ordinary ones real feeds use. Each is judged in a style attribute; a style element is
// dropped whatever it holds.
TEST(HtmlSanitizer, StylesKeepContentInItsOwnBox) {
    // An empty expected value means the whole style attribute disappears. A declaration that moves
    // content is dropped on its own when the rest parses, as with display and z-index beside
    // float. Comments, !important and an unterminated string empty the attribute.
    const std::pair<const char*, const char*> cases[] = {
        // Moving content: custom properties and var(), offsets, transforms, negative margins.
        {"--p: fixed; position: var(--p)", ""},
        {"position: var(--p)", ""},
        {"position: relative; top: -120px", ""},
        {"position: absolute", ""},
        {"position: sticky; bottom: 0", ""},
        {"position : FIXED", ""},
        {"left: 0; right: 0; inset: 0", ""},
        {"transform: translate(0, -200px) scale(60)", ""},
        {"scale: 60; rotate: 10deg; translate: 10px; zoom: 10", ""},
        {"margin-top: -500px", ""},
        {"margin: 0 0 -20px", ""},
        {"text-indent: -9999px", ""},
        {"width: 150%", ""},
        {"width: calc(100% + 500px)", ""},
        {"display: flex; float: left; z-index: 99", "float: left"},
        {"background: url(http://e/track.png)", ""},
        {"color: red !important", ""},
        {"color: expression(alert(1))", ""},
        {"behavior: url(x.htc); -moz-binding: url(x)", ""},
        {"posi\\74ion: fixed", ""},
        {"color: red /* */", ""},
        {"font-family: 'unterminated", ""},
        // What stays, written as judged.
        {"position: static", "position: static"},
        {"color: rgb(255, 0, 0); background-color: #fFf",
         "color: rgb(255, 0, 0); background-color: #fff"},
        {"margin: 10px auto; padding: 0 1em", "margin: 10px auto; padding: 0 1em"},
        {"width: 100%; max-width: 640px; height: 200px",
         "width: 100%; max-width: 640px; height: 200px"},
        {"border: 1px solid hsla(0, 0%, 50%, .5); border-radius: 4px",
         "border: 1px solid hsla(0, 0%, 50%, .5); border-radius: 4px"},
        {"font: italic bold 12px/30px Georgia, serif",
         "font: italic bold 12px/30px georgia, serif"},
        {"text-align: center; display: none; vertical-align: top",
         "text-align: center; display: none; vertical-align: top"},
    };
    // Each style is wrapped in the same div, so only the attribute can differ between input and
    // expected output.
    for (const auto& [style, kept] : cases) {
        const QString in =
            QStringLiteral("<div style=\"%1\">x</div>").arg(QString::fromUtf8(style));
        // An empty kept string is matched against a div with no style attribute at all, not
        // against style="".
        const QString expected =
            *kept == 0 ? QStringLiteral("<div>x</div>")
                       : QStringLiteral("<div style=\"%1\">x</div>").arg(QString::fromUtf8(kept));
        EXPECT_EQ(SanitizeHtml(in), expected) << style;
    }
    // Every style element is removed whatever it holds, including harmless rules, and only the
    // paragraph after it remains.
    for (const char16_t* sheet :
         {u"<style>:root { --p: fixed } a { position: var(--p) }</style>",
          u"<style>p { color: red }</style>", u"<style>.item_title { display: none }</style>"})
        EXPECT_EQ(SanitizeHtml(QString::fromUtf16(sheet) + QStringLiteral("<p>x</p>")),
                  u"<p>x</p>");
}

// What the parser builds from the sanitizer's output is what the sanitizer judged: an element
// counts only by its exact name, table parts need their table, and the line break the parser
// eats after "<pre>" is written twice.
TEST(HtmlSanitizer, OutputReadsBackAsTheSameTree) {
    // In the HTML tokenizer a tag name ends at tab, line feed, form feed, space, slash or >, but
    // not at \v. So "<p\v>" names an unknown element that is dropped, while "<b\f>" is b. Table
    // parts outside a table keep only their text. In pre the first line break is eaten by the
    // parser, so the output writes one extra: "<pre><foo>\nx" leaves "\nx" inside and is written
    // "<pre>\n\nx".
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"<p\v><p>", u"<p></p>"},
        {u"<a\v href=\"http://x/\">a<a href=\"http://y/\">b</a></a\v>",
         u"a<a href=\"http://y/\">b</a>"},
        {u"<tr\v>row", u"row"},
        {u"<col\v>", u""},
        {u"<b\f>bold</b>", u"<b>bold</b>"}, // a form feed does end a tag name
        {u"<td>cell</td><tr><th>h</th></tr><caption>c</caption>", u"cellhc"},
        {u"<table><tr><td>a</td></tr><col></table>",
         u"<table><tbody><tr><td>a</td></tr></tbody><colgroup><col></colgroup></table>"},
        {u"<pre>\n\nx</pre>", u"<pre>\n\nx</pre>"},
        {u"<pre><foo>\nx</foo></pre>", u"<pre>\n\nx</pre>"},
        {u"<listing>\n\nx</listing>", u"\nx"},
        {u"<a href=\"http://x/\"><table><td><a href=\"http://y/\">b</a></td></table></a>",
         u"<a href=\"http://x/\"><table><tbody><tr><td><a href=\"http://y/\">b</a></td></tr>"
         u"</tbody></table></a>"},
    };
    for (const auto& [in, out] : cases) {
        const QString once = SanitizeHtml(QString::fromUtf16(in));
        EXPECT_EQ(once, QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
        // Sanitizing the output a second time must change nothing, so what is judged is what a
        // reader of the output would parse.
        EXPECT_EQ(SanitizeHtml(once), once) << QString::fromUtf16(in).toStdString();
    }

    // Leaving an element out can bring content together that the parser then rebuilds
    // differently (paragraphs or links next to each other inside a marquee or an unknown
    // element); the output is sanitized again until it reads back the same.
    for (const char16_t* in :
         {u"<p><marquee><p>x</p></marquee></p>",
          u"<a href=x><marquee><a href=y>b</a></marquee></a>", u"<h2><span><h1>t</h1></span></h2>",
          u"<b><p>x</b>y</p><i><div>z</i>", u"<ul><li>a<foo><li>b</foo></ul>",
          u"<table><foo><tr><td>x</table>"}) {
        // Only the fixed point is checked here, since the first output depends on how the parser
        // regroups content once the wrapper is gone.
        const QString once = SanitizeHtml(QString::fromUtf16(in));
        EXPECT_EQ(SanitizeHtml(once), once) << QString::fromUtf16(in).toStdString();
    }
}

// HtmlShownText decodes entities and drops tags along with script, style and comment contents.
// Text that only looks special, like the percent markers or a bare <, comes through as written.
TEST(HtmlSanitizer, ShownTextAndAttributeReadingOfFeedTexts) {
    const std::pair<const char16_t*, const char16_t*> shown[] = {
        {u"Tom &amp; Jerry &lt;3", u"Tom & Jerry <3"},
        {u"<b>Bold</b> news<script>x</script><style>p{}</style><!-- c -->", u"Bold news"},
        {u"1 < 2 > 0", u"1 < 2 > 0"},
        {u"%%%DESCRIPTION%%%", u"%%%DESCRIPTION%%%"},
        {u"", u""},
    };
    for (const auto& [in, out] : shown)
        EXPECT_EQ(HtmlShownText(QString::fromUtf16(in)), QString::fromUtf16(out));

    const std::pair<const char16_t*, const char16_t*> attributes[] = {
        {u"http://e/?a=1&amp;b=2", u"http://e/?a=1&b=2"},
        {u"http://e/\" style=\"position:fixed", u"http://e/\" style=\"position:fixed"},
        {u"<b>", u"<b>"},
    };
    // Attribute reading only resolves entities: the embedded quote and "<b>" come back as literal
    // characters, neither removed nor escaped.
    for (const auto& [in, out] : attributes)
        EXPECT_EQ(HtmlAttributeText(QString::fromUtf16(in)), QString::fromUtf16(out));
    // Both helpers escape < and &, but only the attribute form turns " into &quot;, because only a
    // quoted attribute value ends at a quote.
    EXPECT_EQ(EscapeHtmlAttribute(u"a\"b<&"), u"a&quot;b&lt;&amp;");
    EXPECT_EQ(EscapeHtmlText(u"a\"b<&"), u"a\"b&lt;&amp;");
}

// The switches as checked here: the first opens img-src to http:, https: and data:, and the second
// and third each open media-src to http: and https:. The third leaves img-src at 'none'. With all
// three off, each listed directive is 'none' and no style-src 'self' appears.
TEST(HtmlSanitizer, PolicyFollowsTheDownloadSettings) {
    const QString none = ContentSecurityPolicy({false, false, false});
    for (const char* part : {"default-src 'none'", "script-src 'none'", "frame-src 'none'",
                             "font-src 'none'", "form-action 'none'", "base-uri 'none'",
                             "object-src 'none'", "img-src 'none'", "media-src 'none'"})
        EXPECT_TRUE(none.contains(QLatin1String(part))) << part;
    EXPECT_FALSE(none.contains(u"style-src 'self'"));

    EXPECT_TRUE(
        ContentSecurityPolicy({true, false, false}).contains(u"img-src http: https: data:"));
    EXPECT_TRUE(ContentSecurityPolicy({false, true, false}).contains(u"media-src http: https:"));
    EXPECT_TRUE(ContentSecurityPolicy({false, false, true}).contains(u"media-src http: https:"));
    EXPECT_TRUE(ContentSecurityPolicy({false, false, true}).contains(u"img-src 'none'"));

    // Default-constructed settings are used for both the expected meta element and the calls
    // below, so the text compares exactly.
    const QString meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                         ContentSecurityPolicy({}) + "\">";
    // With a head element the meta goes right after "<head>", ahead of the existing style.
    EXPECT_EQ(WithContentSecurityPolicy("<html><head><style>x</style></head></html>", {}),
              "<html><head>" + meta + "<style>x</style></head></html>");
    // Without a head the meta follows the doctype, and the leading spaces before it are kept.
    EXPECT_EQ(WithContentSecurityPolicy("  <!DOCTYPE html><title>t</title>", {}),
              "  <!DOCTYPE html>" + meta + "<title>t</title>");
}

} // namespace
