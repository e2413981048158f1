// Test-only: lets the journey tests open the help dialog of any topic, also of
// pages that are not built yet. Installed only on pages served by the test
// host (see the slots' test_hooks.tsx); the window never reaches it.
import { testMount } from '../app/TestMount';
import { HelpDialog } from './HelpDialog';
import type { HelpTopicId } from './help_types';

interface HelpTestHooks {
  openHelp(topic: HelpTopicId): void;
  closeHelp(): void;
}

declare global {
  interface Window {
    __calverondHelpTest?: HelpTestHooks;
  }
}

const { mount } = testMount('help-test');

export function installHelpTestHooks(): void {
  const close = () => mount(null);
  window.__calverondHelpTest = {
    openHelp(topic) {
      mount(<HelpDialog topic={topic} onClose={close} />);
    },
    closeHelp: close,
  };
}
