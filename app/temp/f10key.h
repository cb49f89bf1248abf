// temp/f10key and temp/f11key: the routines of the keys F10 and F11 where a form binds
// them run-wide. Each issues a pop-up request to the form that is active when the
// running handler returns, by putting a key into the keyboard buffer: F5 for the
// first pop-up, F6 for the second (libs::form::popup_request), so F5 and F6 pressed
// directly do the same. A form that takes F11 itself as its second request keeps F11
// unbound.
#pragma once
