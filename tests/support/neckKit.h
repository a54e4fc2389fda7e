#pragma once
// A stand-in puppet for the head tests: a model of four nodes with per-node angles, and an anim class
// whose neck (joint 1), upper body (joint 5), aim pitch (joint 7) and aim yaw (joint 8) are nodes 0 to
// 3. Put on a thing for the kit's lifetime; the thing gets its own drawable back afterwards.

#include "vornPuppet.h"
#include "vornThing.h"

#include "tsModel3.h"
#include "tsThing.h"

struct NeckKit
{
    enum Node
    {
        NECK,
        BODY,
        AIM_PITCH,
        AIM_YAW,
    };
    explicit NeckKit(vornThing* t) : thing(t), kind(t->render.kind), model(t->render.model),
                                     angles(t->render.extraAngles), animClass(t->animClass)
    {
        stand.nodeCount = 4;
        for (int32_t& joint : puppet.joints)
            joint = -1;
        puppet.joints[1] = NECK;
        puppet.joints[5] = BODY;
        puppet.joints[7] = AIM_PITCH;
        puppet.joints[8] = AIM_YAW;
        t->render.kind = TS_THING_MODEL;
        t->render.model = &stand;
        t->render.extraAngles = nodes;
        t->animClass = &puppet;
    }
    ~NeckKit()
    {
        thing->render.kind = kind;
        thing->render.model = model;
        thing->render.extraAngles = angles;
        thing->animClass = animClass;
    }
    NeckKit(const NeckKit&) = delete;
    NeckKit& operator=(const NeckKit&) = delete;

    const tsVector3& operator[](Node node) const { return nodes[node]; }

    tsModel3 stand{};
    vornAnimClass puppet{};
    tsVector3 nodes[4]{};

private:
    vornThing* thing;
    int32_t kind;
    tsModel3* model;
    tsVector3* angles;
    vornAnimClass* animClass;
};
