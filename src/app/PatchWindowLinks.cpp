#include "app/PatchWindowLinks.h"

#include "app/Language.h"
#include "app/TForm1.h"

PatchWindowLinks LinkPatchWindow(TForm1& form) {
    return {form,
            form.rdm(),
            form.dmx(),
            form.Edit_dmxuni,
            form.UpDowndmxuni,
            [&form](QWidget& window, const std::vector<QObject*>& components,
                    const std::function<void()>& renewLabels) {
                form.language().ApplyPatchLanguage(window, components, renewLabels);
            }};
}
