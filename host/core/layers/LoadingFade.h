// The loading overlay's fade as plain arithmetic: phases, the alpha of each
// tick, when to tell the engine it is fully shown and when to ask the layer
// to drop it.
#pragma once

#include <cstdint>

class LoadingFade {
public:
    static constexpr float kFadeInSeconds = 5.0f;
    // A start layer's overlay keeps its alpha and is dropped this long after
    // the fade-out began.
    static constexpr float kStartLayerFadeOutSeconds = 5.0f;

    enum Phase : int32_t { kFadingIn = 0, kShown = 1, kFadingOut = 2 };
    enum class Event { kNone, kFullyShown, kDrop };

    struct Step {
        int alpha = -1;  // 0-255, or -1: unchanged
        Event event = Event::kNone;
    };

    explicit LoadingFade(bool startLayer) : startLayer_(startLayer) {}

    // One tick at `t` seconds since the overlay's start. kFullyShown and
    // kDrop are each reported once.
    Step Advance(double t);
    // Starts the fade-out at `t`; from the alpha reached when still fading in.
    void BeginFadeOut(double t, float seconds);

    Phase phase() const { return phase_; }
    float fadeOutSeconds() const { return fadeOutSeconds_; }
    float fadeOutBase() const { return fadeOutBase_; }

private:
    bool startLayer_;
    Phase phase_ = kFadingIn;
    float fadeOutSeconds_ = 1.0f;
    float fadeOutStart_ = 0.0f;
    float fadeOutBase_ = 0.0f;
    bool dropAsked_ = false;
};
