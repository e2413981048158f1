// The "使い方" button of a page; it opens the page's help dialog.
import { useState } from 'react';
import { CircleHelp } from 'lucide-react';
import { action } from '../ui/buttons';
import { HelpDialog } from './HelpDialog';
import type { HelpTopicId } from './help_types';

export interface HelpButtonProps {
  topic: HelpTopicId;
  label?: string;
}

export function HelpButton({ topic, label = '使い方' }: HelpButtonProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" {...action('secondary')} data-help-button={topic} onClick={() => setOpen(true)}>
        <CircleHelp className="h-4 w-4" aria-hidden />
        {label}
      </button>
      {open && <HelpDialog topic={topic} onClose={() => setOpen(false)} />}
    </>
  );
}
