/*
 * Chooses the button from the label texts alone, then binds Escape to it by index.
 */
#include "AlertKeys.h"

#include <Alert.h>
#include <Button.h>
#include <InterfaceDefs.h>

#include <cstring>

int32 EscapeButtonIndex(const char* label0, const char* label1, const char* label2)
{
	const char* labels[3] = {label0, label1, label2};
	int32 count = 0;
	for (const char* label : labels) {
		if (label != nullptr)
			count++;
	}
	// The words form the outer loop, so the cancel word wins wherever it stands: "OK", "キャンセル"
	// gives 1, not 0.
	for (const char* cancel : {"キャンセル", "OK"}) {
		for (int32 i = 0; i < 3; i++) {
			if (labels[i] != nullptr && strcmp(labels[i], cancel) == 0)
				return i;
		}
	}
	// Two unlisted labels give -1.
	return count == 1 && labels[0] != nullptr ? 0 : -1;
}

void SetEscapeButton(BAlert* alert)
{
	if (alert == nullptr)
		return;
	const char* labels[3] = {};
	for (int32 i = 0; i < 3; i++) {
		if (BButton* button = alert->ButtonAt(i))
			labels[i] = button->Label();
	}
	int32 index = EscapeButtonIndex(labels[0], labels[1], labels[2]);
	if (index >= 0)
		alert->SetShortcut(index, B_ESCAPE);
}
