import { useId, useState, type ReactNode } from 'react';
import { ChevronDown, ChevronUp } from 'lucide-react';
import { action } from './buttons';

/** A link-styled toggle that shows its children in a light-blue box. */
export function Disclosure({
  label,
  children,
  defaultOpen = false,
  className = '',
}: {
  label: ReactNode;
  children: ReactNode;
  defaultOpen?: boolean;
  className?: string;
}) {
  const [open, setOpen] = useState(defaultOpen);
  const id = useId();
  return (
    <div className={className}>
      <button type="button" {...action('link')} aria-expanded={open} aria-controls={id} onClick={() => setOpen((v) => !v)}>
        {open ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
        {label}
      </button>
      <div id={id} hidden={!open} className="mt-2 rounded-md border border-blue-100 bg-blue-50 p-3 text-sm text-gray-700">
        {open && children}
      </div>
    </div>
  );
}
