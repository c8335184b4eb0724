#pragma once

#include <initializer_list>

class QWidget;

/// From now on, every window gives each of its controls an accessible name when a screen
/// reader would otherwise find none: a control with a caption of its own, or a label that
/// names it, already has one; a list, a page of the browser or an unlabelled field is named
/// after its hint, which is in the interface language like every text. The hint itself
/// remains the description. Names are given when a window is shown, to the controls that do
/// not have one yet. Main thread; call once, after the application exists.
void NameControlsForScreenReaders();

/// Gives the controls inside `window` their names now, as a window being shown has them given.
void NameControls(QWidget* window);

/// Makes Tab go from each of `controls` to the next, in the order given; null entries are
/// left out. For pages whose controls are made in another order than they are laid out.
void ChainTabOrder(std::initializer_list<QWidget*> controls);
