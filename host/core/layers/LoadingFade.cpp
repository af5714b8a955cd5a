/*
 * Turns elapsed time into the overlay's alpha and its one-time events; BeginFadeOut moves it into
 * the last phase, which ends by asking for the drop.
 */
#include "LoadingFade.h"

LoadingFade::Step LoadingFade::Advance(double t) {
    Step step;
    if (phase_ == kFadingIn) {
        const double l = t / kFadeInSeconds;
        if (l < 1.0) {
            step.alpha = static_cast<int>(l * 255.0);
        } else {
            phase_ = kShown;
            step.alpha = 255;
            step.event = Event::kFullyShown;
        }
    } else if (phase_ == kFadingOut) {
        const double l = (t - fadeOutStart_) / fadeOutSeconds_;
        if (l < 1.0) {
            if (fadeOutBase_ + l < 1.0 && !startLayer_)
                step.alpha = static_cast<int>((1.0 - (fadeOutBase_ + l)) * 255.0);
        } else if (!dropAsked_) {
            dropAsked_ = true;
            step.event = Event::kDrop;
        }
    }
    return step;
}

void LoadingFade::BeginFadeOut(double t, float seconds) {
    // After 2 of the 5 seconds the base is 0.6, so alpha falls on from 0.4 and reaches zero early,
    // while the drop waits for the full length.
    if (phase_ == kFadingIn) fadeOutBase_ = 1.0f - static_cast<float>(t / kFadeInSeconds);
    fadeOutStart_ = static_cast<float>(t);
    fadeOutSeconds_ = startLayer_ ? kStartLayerFadeOutSeconds : seconds;
    phase_ = kFadingOut;
}
