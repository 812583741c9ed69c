/*
 * Builds the JavaScript that reads and drives a page's video, and turns the probe's answer back
 * into a struct. Shared JavaScript helpers are kept as text and pasted in front of a script's
 * body, and the result is wrapped in a function that is called at once. The probe packs its
 * findings as JSON, then UTF-8, then Base64; decodeVideoProbeResult peels these layers off in
 * reverse and leaves the JSON to VideoProbePayload::fromJson. An answer that fails at any layer
 * gives nullopt, not a half-filled payload.
 */
#include "widgets/media/VideoPageScripts.h"

#include "platform/browser/BrowserAutomation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tessarine::widgets::media {

namespace {

// Host names of the streaming services, each a domain with any of its subdomains, except the Disney+
// word, which may appear anywhere in the host.
const char* const kStreamService = R"JS(function __ts_streamSvc(h){h=String(h||'').toLowerCase();if(!h)return '';
function dom(d){return new RegExp('^(.*\\.)?'+d.replace(/\./g,'\\.')+'$').test(h);}
if(dom('youtube.com'))return 'youtube';if(h==='youtu.be')return 'youtube';
if(dom('netflix.com'))return 'netflix';if(h.indexOf('disneyplus')>=0)return 'disney';
if(dom('max.com')||dom('hbomax.com'))return 'max';if(dom('hulu.com'))return 'hulu';
if(dom('primevideo.com'))return 'prime';if(dom('tv.apple.com'))return 'apple';
if(dom('paramountplus.com'))return 'paramount';if(dom('peacocktv.com'))return 'peacock';
if(dom('crunchyroll.com'))return 'crunchyroll';return '';}
)JS";

// Tells whether the probe must not draw a frame, given the service id and the live-preview
// preference. No service means drawing is allowed, and the nine listed ids refuse it whatever the
// preference. That leaves youtube, where the preference decides: ('youtube', true) gives false and
// a frame is drawn, ('netflix', true) gives true.
const char* const kSkipCanvas = R"JS(function __ts_skipCanvas(s,pl){if(!s)return false;
if(['netflix','disney','max','hulu','prime','apple','paramount','peacock','crunchyroll'].indexOf(s)>=0)return true;
return !pl;}
)JS";

// A media element's duration is NaN before its metadata loads and Infinity for an unbounded
// stream; both become 0, and 61.9 becomes 61. The rounding matters to the decoder, since readWhole
// refuses a number with a fraction.
const char* const kWholeSeconds =
    R"JS(function __ts_tsec(x){return (typeof x!=='number'||!isFinite(x)||x<0)?0:Math.floor(x);}
)JS";

// Every video of the page, open shadow roots included; the largest of those that play, preferring those
// with a frame ready.
const char* const kFindVideo = R"JS(function __ts_findVideo(){var out=[];
function walk(n){if(!n)return;if(n.nodeName==='VIDEO'&&out.indexOf(n)<0)out.push(n);if(n.shadowRoot)walk(n.shadowRoot);
var ch=n.children;if(ch)for(var i=0;i<ch.length;i++)walk(ch[i]);}
walk(document.documentElement);if(!out.length)return null;
var c=out.filter(function(v){return v.readyState>=2;});if(!c.length)c=out.filter(function(v){return v.readyState>=1;});
if(!c.length)c=out;var pool=c.filter(function(v){return !v.paused&&!v.ended;});if(!pool.length)pool=c;
var best=pool[0],ba=0;for(var j=0;j<pool.length;j++){var a=(pool[j].videoWidth||0)*(pool[j].videoHeight||0);
if(a>=ba){best=pool[j];ba=a;}}return best;}
)JS";

// The function scope keeps the helpers' names out of the page's globals. A body must use return to
// answer; a bare return answers undefined.
QString wrap(const QString& body)
{
    return QStringLiteral("(function(){") + body + QStringLiteral("})()");
}

// Looks up the video before the action and answers an empty string when there is none, so the
// action can use v without a null check.
QString withVideo(const QString& action)
{
    return wrap(QString::fromUtf8(kFindVideo) + QStringLiteral("var v=__ts_findVideo();if(!v)return '';") + action);
}

} // namespace

// Without a video, a known streaming site still gets a payload (not playing, times 0, its service
// id), while any other page answers 'none'.
QString buildVideoProbeScript(bool showThumbnail, bool preferLivePreview)
{
    // The flags are a prefix of their own, so arg() scans only this short text and not the
    // scripts, where a percent sign before a digit would count as a placeholder.
    const QString flags = QStringLiteral("var SHOW=%1,PREFER=%2;\n")
                              .arg(showThumbnail ? QStringLiteral("true") : QStringLiteral("false"),
                                   preferLivePreview ? QStringLiteral("true") : QStringLiteral("false"));
    // btoa takes only characters up to 255, so enc first turns the JSON into UTF-8 bytes; a title
    // in another script would make it throw otherwise. The thumbnail is at most 160 wide and keeps
    // the shape: 1920x1080 gives 160 by round(160*1080/1920) = 90. With no known width it is
    // 160x90. toDataURL throws when the canvas holds cross-origin pixels, and the catch then
    // leaves th empty while the rest is still reported.
    const QString body = QString::fromUtf8(R"JS(
var host=(typeof location!=='undefined'&&location&&location.hostname)||'';var svc=__ts_streamSvc(host);
var v=__ts_findVideo();
function enc(o){return btoa(unescape(encodeURIComponent(JSON.stringify(o))));}
if(!v){if(!svc)return 'none';return enc({p:false,t:document.title||'',c:0,d:0,th:'',svc:svc,pip:false});}
var o={p:v.paused!==true,t:document.title||'',c:__ts_tsec(v.currentTime),d:__ts_tsec(v.duration),th:'',svc:svc,
pip:(v.webkitPresentationMode==='picture-in-picture')||(document.pictureInPictureElement===v)};
if(SHOW&&!__ts_skipCanvas(svc,PREFER)){try{var vw=v.videoWidth||0,vh=v.videoHeight||0;var w=vw===0?160:Math.min(160,vw);
var h=(vh===0||vw===0)?90:Math.round(w*vh/vw);var cv=document.createElement('canvas');cv.width=w;cv.height=h;
cv.getContext('2d').drawImage(v,0,0,w,h);o.th=cv.toDataURL('image/jpeg',0.5);}catch(e){o.th='';}}
return enc(o);)JS");
    // The flags must come before the body: function declarations are hoisted, but SHOW and PREFER
    // get their values only where they stand.
    return wrap(flags + QString::fromUtf8(kStreamService) + QString::fromUtf8(kSkipCanvas)
                + QString::fromUtf8(kWholeSeconds) + QString::fromUtf8(kFindVideo) + body);
}

// play() returns a promise that the browser may reject, for instance under its autoplay rules; the
// empty catch keeps that from surfacing as an unhandled rejection in the page.
QString videoToggleScript()
{
    return withVideo(
        QStringLiteral("if(v.paused){var pr=v.play();if(pr&&pr.catch)pr.catch(function(){});}else{v.pause();}return;"));
}

// A negative delta seeks back and stops at the start: at 4 seconds, -10 gives max(0, -6) = 0. Past
// the end, the media element itself limits the position.
QString buildSeekScript(int deltaSeconds)
{
    return withVideo(QStringLiteral("var d=%1;v.currentTime=Math.max(0,v.currentTime+d);return;").arg(deltaSeconds));
}

// Tries the WebKit presentation mode first and the standard request only if that is missing or
// unsupported. A video already in the window is left as it is.
QString videoEnterPictureInPictureScript()
{
    return withVideo(QString::fromUtf8(R"JS(
if(v.webkitPresentationMode==='picture-in-picture'||document.pictureInPictureElement===v)return '';
if(typeof v.webkitSetPresentationMode==='function'){
if(typeof v.webkitSupportsPresentationMode!=='function'||v.webkitSupportsPresentationMode('picture-in-picture')){
try{v.webkitSetPresentationMode('picture-in-picture');}catch(e){}return;}}
if(v.disablePictureInPicture)return '';
if(typeof v.requestPictureInPicture==='function'){var pr=v.requestPictureInPicture();if(pr&&pr.catch)pr.catch(function(){});}
return;)JS"));
}

// Acts only when the video found is the one in the window; a window held by another element stays
// open.
QString videoExitPictureInPictureScript()
{
    return withVideo(QString::fromUtf8(R"JS(
if(document.pictureInPictureElement===v&&document.exitPictureInPicture){var pr=document.exitPictureInPicture();
if(pr&&pr.catch)pr.catch(function(){});return;}
if(v.webkitPresentationMode==='picture-in-picture'&&typeof v.webkitSetPresentationMode==='function'){
v.webkitSetPresentationMode('inline');return;}
return;)JS"));
}

// Three passes, each run only if the one before clicked nothing: known selectors, then the visible
// text of buttons and links, then a walk that also enters open shadow roots, which querySelector
// does not reach. "clicked" means that click() ran without throwing, not that the page moved on.
QString videoNextEpisodeScript()
{
    return wrap(QString::fromUtf8(R"JS(
function vis(e){if(!e||e.disabled)return false;if(e.nodeType!==1)return false;var s=getComputedStyle(e);
if(s.display==='none'||s.visibility==='hidden'||parseFloat(s.opacity)===0)return false;
var r=e.getBoundingClientRect();return r.width>1&&r.height>1;}
function clickEl(e){if(!vis(e))return false;try{e.click();return true;}catch(x){return false;}}
function clickSel(s){return clickEl(document.querySelector(s));}
var sels=["button[data-uia=next-episode-seamless-button]","button[data-uia=next-episode]","a[data-uia=next-episode]",
"[data-uia=next-episode-button]","button[data-uia=next-episode-play]","button[data-uia=postplay-play-now]",
"a[data-uia=postplay-play-now]","button[data-testid=next-episode-button]","button[aria-label*=\"Next episode\" i]",
"a[aria-label*=\"Next episode\" i]","button[aria-label*=\"Play next\" i]","button[aria-label*=\"Next Episode\" i]"];
var done=false;for(var i=0;i<sels.length;i++){if(clickSel(sels[i])){done=true;break;}}
if(!done){var els=document.querySelectorAll('button,a,[role=button]');
var re=/next\s*episode|play\s*next\s*episode|watch\s*next\s*episode|play\s*next\s*$/i;
for(var k=0;k<els.length;k++){var e=els[k];if(!vis(e))continue;var t=(e.innerText||'').trim();
if(re.test(t)&&clickEl(e)){done=true;break;}}}
if(!done){var re2=/next\s*episode|play\s*next\s*episode|watch\s*next/i;
(function walk(n){if(!n||done)return;var isB=n.nodeName==='BUTTON'||n.nodeName==='A'||
(n.getAttribute&&n.getAttribute('role')==='button');
if(isB&&vis(n)){var j=(n.getAttribute('data-uia')||'')+(n.getAttribute('aria-label')||'')+((n.innerText||'').trim());
if(re2.test(j)&&clickEl(n)){done=true;return;}}
if(n.shadowRoot)walk(n.shadowRoot);var ch=n.children;if(ch)for(var q=0;q<ch.length&&!done;q++)walk(ch[q]);})(document.documentElement);}
return done?'clicked':'no';)JS"));
}

namespace {

// A value of the key, or the default when it is missing or null; nullopt-of-nullopt for a wrong type.
template <typename T, typename Read>
bool readKey(const QJsonObject& object, const char* key, T& out, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Leaves out untouched, so the member's own initializer serves as the default: {"c":null}
    // keeps c at 0 and still succeeds.
    if (value.isUndefined() || value.isNull())
        return true;
    return read(value, out);
}

bool readWhole(const QJsonValue& value, int& out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Accepts 12.0 but not 12.5. The range must be checked before the cast, because converting a
    // double that does not fit an int is undefined.
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(number);
    return true;
}

} // namespace

std::optional<VideoProbePayload> VideoProbePayload::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    VideoProbePayload payload;
    // The readers test the type first, since toBool() and toString() would quietly turn a wrong
    // type into false or an empty string.
    auto readBool = [](const QJsonValue& value, bool& out) {
        if (!value.isBool())
            return false;
        out = value.toBool();
        return true;
    };
    auto readString = [](const QJsonValue& value, QString& out) {
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };
    // An empty string counts as present. The probe sends "" for no thumbnail or no service, so
    // both members then hold an empty string, not nullopt.
    auto readOptionalString = [](const QJsonValue& value, std::optional<QString>& out) {
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };
    if (!readKey(object, "p", payload.p, readBool) || !readKey(object, "t", payload.t, readString)
        || !readKey(object, "c", payload.c, readWhole) || !readKey(object, "d", payload.d, readWhole)
        || !readKey(object, "th", payload.th, readOptionalString)
        || !readKey(object, "svc", payload.svc, readOptionalString) || !readKey(object, "pip", payload.pip, readBool))
        return std::nullopt;
    return payload;
}

QByteArray VideoProbePayload::toJson() const
{
    // Written by hand so the members keep their order.
    auto str = [](const QString& text) {
        // Lets Qt do the quoting and escaping by writing a one-element array, then cuts off its
        // brackets: ["a"] becomes "a".
        return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    QByteArray out = "{\"p\":" + QByteArray(p ? "true" : "false") + ",\"t\":" + str(t)
                     + ",\"c\":" + QByteArray::number(c) + ",\"d\":" + QByteArray::number(d);
    // An unset optional writes no key at all, so fromJson reads it back as unset and not as an
    // empty string.
    if (th)
        out += ",\"th\":" + str(*th);
    if (svc)
        out += ",\"svc\":" + str(*svc);
    out += ",\"pip\":" + QByteArray(pip ? "true" : "false") + "}";
    return out;
}

std::optional<VideoProbePayload> decodeVideoProbeResult(const QString& answer)
{
    const QString text = platform::unquoteScriptResult(answer);
    // Must come before the Base64 test: "none" is four letters of that alphabet and would pass it,
    // and so would an empty text.
    if (text == QLatin1String("none") || text == QLatin1String("error") || text.isEmpty())
        return std::nullopt;
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    if (text.size() % 4 != 0 || !base64.match(text).hasMatch())
        return std::nullopt;
    // toLatin1() loses nothing here, as the pattern has let through only ASCII.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return VideoProbePayload::fromJson(*decoded);
}

} // namespace tessarine::widgets::media
