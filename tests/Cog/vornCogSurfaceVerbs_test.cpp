// The surface verbs on the generated level (surfaces 0 to 5 wear a material of three cels).

#include "verbWorld.h"

#include "vornCogSurfaceVerbs.h"

namespace
{
// Checks the surface verbs through three outlets: the text a script prints, the calls recorded
// behind the bridge, and the surfaces handed to the sync hook. Surfaces 0 to 5 can change cel and
// slide, while others such as 6 and 12 have no material at the start and give the refused cases.
// DepthAfter adds what printing cannot show, namely whether a verb pushed a result at all. Table
// rows start on a fresh level; the other tests build on what their earlier scripts did.
class SurfaceVerbTest : public VerbTest
{
protected:
    // The values a run left on the instance's stack.
    uint32_t DepthAfter(const std::string& code)
    {
        vornCogInstance* instance = Make(code);
        Send(instance);
        // A depth of 99 stands for a script without an instance; no test here expects that number,
        // so it cannot pass for a result.
        return instance ? instance->stackDepth : 99;
    }
};

TEST_F(SurfaceVerbTest, EffectsAndFailureValues)
{
    // The cel and material setters return the value they replace, or -1 on failure. For surface 0:
    // cel -1, set 2 returns -1, set -1 returns 2, and set 3 is refused because the cels run from 0
    // to 2. Flag setters add bits and clearers remove them: 5 with 0x10 is 21, and clearing 0x11
    // leaves 4; for the adjoin, 3 becomes 67 and then 2. The sky offsets keep x and y and store 0
    // for z.
    const VerbCase cases[] = {
        {"printint(getsurfaceadjoin(5)); printint(getsurfaceadjoin(10)); printint(getsurfaceadjoin(0)); "
         "printint(getsurfaceadjoin(99));",
         "10 5 -1 -1"},
        {"printint(getsurfacesector(7)); printint(getsurfacesector(-1));", "1 -1"},
        {"printint(getnumsurfacevertices(0)); printint(getnumsurfacevertices(18));", "4 -1"},
        {"printvector(getsurfacevertexpos(6, 1)); printvector(getsurfacevertexpos(6, 4)); "
         "printvector(getsurfacevertexpos(6, -1));",
         "<8.000000 0.000000 0.000000> <0.000000 0.000000 0.000000> <0.000000 0.000000 0.000000>"},
        {"sethorizonskyoffset('3 4 5'); printvector(gethorizonskyoffset()); setceilingskyoffset('1 2 3'); "
         "printvector(getceilingskyoffset());",
         "<3.000000 4.000000 0.000000> <1.000000 2.000000 0.000000>"},
        {"printint(slidehorizonsky(1, 2)); printint(slideceilingsky(-1, 0.5));", "1 2"},
        {"printint(getsurfacecount());", "18"},
        {"printint(slidewall(0, '1 0 0', 5)); printint(slidesurface(6, '1 0 0', 5)); printint(slidewall(0, 3, 1));",
         "1 -1 -1"},
        {"printint(getsurfacecel(0)); printint(setsurfacecel(0, 2)); printint(getwallcel(0)); "
         "printint(setwallcel(0, -1)); printint(setsurfacecel(0, 3)); printint(getsurfacecel(0)); "
         "printint(setsurfacecel(0, -2));",
         "-1 -1 2 2 -1 -1 -1"},
        {"printint(getsurfacecel(6)); printint(setsurfacecel(6, 0)); printint(setsurfacecel(99, 0));", "-1 -1 -1"},
        {"printint(getsurfacemat(0)); printint(setsurfacemat(6, 1)); printint(getsurfacemat(6)); "
         "printint(setsurfacemat(0, -1)); printint(getsurfacemat(0)); printint(setsurfacemat(99, 1));",
         "0 -1 1 0 -1 -1"},
        {"printint(getsurfaceflags(0)); setsurfaceflags(0, 0x10); printint(getsurfaceflags(0)); "
         "clearsurfaceflags(0, 0x11); printint(getsurfaceflags(0)); printint(getsurfaceflags(99));",
         "5 21 4 -1"},
        {"printint(getadjoinflags(5)); setadjoinflags(5, 0x40); printint(getadjoinflags(5)); "
         "clearadjoinflags(5, 0x41); printint(getadjoinflags(5)); setadjoinflags(0, 1); printint(getadjoinflags(0));",
         "3 67 2 -1"},
        {"setfacetype(1, 6); printint(getfacetype(1)); clearfacetype(1, 2); printint(getfacetype(1)); "
         "printint(getfacetype(-3));",
         "6 4 -1"},
        {"setfacegeomode(0, 4); printint(getfacegeomode(0)); setfacegeomode(6, 4); printint(getfacegeomode(6)); "
         "setfacelightmode(6, 2); printint(getfacelightmode(6)); setfacetexmode(6, 1); printint(getfacetexmode(6)); "
         "printint(getfacetexmode(99)); printint(getfacegeomode(99)); printint(getfacelightmode(99));",
         "4 0 2 1 -1 -1 -1"},
        {"setsurfacelight(0, 0.25, 0); printflex(getsurfacelight(0)); surfacelight(0, -1, 0); "
         "printflex(getsurfacelight(0)); surfacelight(0, 0.75, 2); printflex(getsurfacelight(0));",
         "0.250000 0.250000 0.250000"},
        {"printint(surfacelightanim(1, 0.2, 0.8, 2)); printflex(getsurfacelight(1)); "
         "printint(surfacelightanim(1, 0.2, 0.8, 0)); printint(surfacelightanim(1, 0.9, 0.8, 1)); "
         "printflex(getsurfacelight(1));",
         "1 0.200000 -1 -1 0.200000"},
        {"printvector(getsurfacenormal(0)); printvector(getsurfacenormal(-1));",
         "<-0.000000 0.000000 1.000000> <0.000000 0.000000 0.000000>"},
        {"printvector(getsurfacecenter(0)); printvector(surfacecenter(5)); printvector(getsurfacecenter(18));",
         "<2.000000 2.000000 0.000000> <4.000000 2.000000 1.500000> <0.000000 0.000000 0.000000>"},
        {"printint(7 + setsurfacemat(99, 1)); printint(7 + slidewall(6, 1, 1));", "6 6"},
    };
    // A light given a time of 2 still reads its old value right after the call, while
    // surfacelightanim puts the surface at its start value of 0.2 at once. That verb is refused
    // for a time of 0 or a start above the end. In the last row the failure value is added to 7,
    // so 6 shows that the refused verb took its arguments and left the 7 alone.
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Teardown comes first because the framework has already set up the fixture once; each row
        // then sees surfaces without the changes of the row before.
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.code), c.printed);
    }
}

TEST_F(SurfaceVerbTest, AnimationsGetTheirScaledArguments)
{
    // The slide direction is multiplied by the speed and a tenth: '1 0 2' at 5 becomes 0.5,0,1.
    // The light animation passes half its time, 1.5 of 3, because one cycle goes up and down; its
    // last number is 1, whereas the one-way light has 0.
    Run("slidewall(0, '1 0 2', 5); slidehorizonsky(1, 2); slideceilingsky(3, 4); surfacelight(2, 0.75, 2); "
        "surfacelightanim(1, 0.2, 0.8, 3);");
    EXPECT_EQ(Calls(), "slide 0 0.5,0,1; sky 512 1,2; sky 1024 3,4; surfacelight 2 0.75 2 0; "
                       "surfacelight 1 0.8 1.5 1");
    // Without the animation module the verbs answer -1 and change nothing they would animate.
    vornCogBridge_SetHooks(nullptr);
    // With no hooks there is no animation to return a handle for, so the verbs give their failure
    // value.
    EXPECT_EQ(Run("printint(slidewall(0, '1 0 0', 5)); printint(slidehorizonsky(1, 1)); "
                  "printint(surfacelightanim(1, 0.2, 0.8, 2));"),
              "-1 -1 -1");
}

TEST_F(SurfaceVerbTest, AGetterOfAMissingSurfacePushesNoLight)
{
    // The present surface leaves one value on the stack and the missing one none, so a script
    // cannot count on a result for a bad index.
    EXPECT_EQ(DepthAfter("getsurfacelight(0);"), 1u);
    EXPECT_EQ(DepthAfter("getsurfacelight(99);"), 0u);
}

// Filled by the sync hook, which captures nothing and so needs it at namespace scope. The message
// number is ignored; the surface index alone is recorded.
std::vector<uint32_t> queued;

TEST_F(SurfaceVerbTest, ChangesQueueTheSurfaceSync)
{
    vornSurface_SetSync(1, [](vornSurface* s, int) { queued.push_back(s->index); });
    auto drain = []
    {
        // Emptied before the flush, so the text holds what this flush delivers and nothing older.
        queued.clear();
        vornSurface_SyncChanged();
        std::string text;
        for (uint32_t s : queued)
            text += (text.empty() ? "" : " ") + std::to_string(s);
        return text;
    };
    Run("setsurfaceflags(0, 1); setsurfacecel(0, 1);");
    EXPECT_EQ(drain(), "");
    syncOn = 1;
    // One change for each of eight surfaces. The list ends with 2 because the slide of surface 2
    // comes last; the order follows the changes, not the indices.
    Run("setsurfaceflags(0, 1); setsurfacecel(1, 1); setsurfacemat(6, 0); setfacetype(7, 1); "
        "setfacelightmode(8, 1); setsurfacelight(9, 0.5, 0); setadjoinflags(10, 4); slidewall(2, '1 0 0', 1);");
    EXPECT_EQ(drain(), "0 1 6 7 8 9 10 2");
    // Refused values mark nothing: cel 7, a cel or slide on surface 12 without a material, adjoin
    // flags where there is no adjoin, and an empty flag mask. Light changes that run over time are
    // not marked either, though they are accepted.
    Run("setsurfacecel(0, 7); setsurfacecel(12, 0); setsurfacelight(9, 0.5, 1); setadjoinflags(0, 4); "
        "setsurfaceflags(0, 0); slidewall(12, '1 0 0', 1); surfacelightanim(3, 0, 1, 1);");
    EXPECT_EQ(drain(), "");
    syncOn = 0;
    // The explicit verb works with the sync rule off, and an index past the last surface is
    // ignored.
    Run("syncsurface(4); syncsurface(44);");
    EXPECT_EQ(drain(), "4");
}

TEST_F(SurfaceVerbTest, NamesInRegistrationOrder)
{
    const char* expected[] = {
        "getsurfaceadjoin",  "getsurfacesector",  "getnumsurfacevertices", "getsurfacevertexpos", "sethorizonskyoffset",
        "gethorizonskyoffset", "setceilingskyoffset", "getceilingskyoffset", "slidehorizonsky",   "slideceilingsky",
        "getsurfacecount",   "slidewall",         "slidesurface",          "getwallcel",          "setwallcel",
        "getsurfacecel",     "setsurfacecel",     "getsurfacemat",         "setsurfacemat",       "getsurfaceflags",
        "setsurfaceflags",   "clearsurfaceflags", "getadjoinflags",        "setadjoinflags",      "clearadjoinflags",
        "setfacetype",       "clearfacetype",     "getfacetype",           "setfacegeomode",      "getfacegeomode",
        "setfacelightmode",  "getfacelightmode",  "setfacetexmode",        "getfacetexmode",      "getsurfacelight",
        "setsurfacelight",   "surfacelight",      "getsurfacecenter",      "surfacecenter",       "surfacelightanim",
        "getsurfacenormal",  "syncsurface"};
    // Must hold before the loop, which uses the verb count as the bound for expected.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(VORNCOG_SURFACE_VERB_COUNT));
    for (int i = 0; i < VORNCOG_SURFACE_VERB_COUNT; ++i)
        EXPECT_STREQ(vornCogSurfaceVerbs_GetName(i), expected[i]);
}
} // namespace
