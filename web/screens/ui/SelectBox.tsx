// A select box drawn by the page rather than by the toolkit: in the desktop
// window GTK would give a bare <select> its own grey style, unlike the text
// fields beside it. The caller passes the look of its text fields.
import type { SelectHTMLAttributes } from 'react';
import { ChevronDown } from 'lucide-react';

export function SelectBox({ className = '', children, ...rest }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <div className="relative">
      <select {...rest} className={`${className} appearance-none bg-white pr-9`}>
        {children}
      </select>
      <ChevronDown className="pointer-events-none absolute top-1/2 right-3 h-4 w-4 -translate-y-1/2 text-gray-500" aria-hidden />
    </div>
  );
}
