// The lists of short-lived effects (particles, trails): each is a record chain, newest first,
// and each effect's update answers either itself or, when it has deleted itself, its successor,
// which takes its place in the list.
#pragma once

#include <cstdint>

// An effect's screen position: its world position projected with the render origin moved by
// (dx, dy) and the render direction.
void ProjectEffectPoint(float x, float y, float z, int64_t dx, int64_t dy, int32_t* sx,
                        int32_t* sy);

// Takes an effect out of its list: unlinked first, since a record deletes the records behind it.
// Answers the successor, which takes the effect's place.
template <class Effect>
Effect* DeleteAlone(Effect* effect) {
    Effect* after = effect->Next();
    effect->next = nullptr;
    delete effect;
    return after;
}

// Updates every effect of the list once, from the head.
template <class Effect>
void UpdateFromHead(Effect*& head) {
    Effect* answer = nullptr;
    while (head != nullptr && (answer = head->Update()) != head) head = answer;
    for (Effect* kept = head; kept != nullptr && kept->next != nullptr;) {
        Effect* effect = kept->Next();
        answer = effect->Update();
        if (answer == effect)
            kept = effect;
        else
            kept->next = answer;
    }
}
