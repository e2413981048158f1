import type { ReactNode } from 'react';
import { Info } from 'lucide-react';

/** A small grey hint line led by an information icon. */
export function HintText({ children, className = '' }: { children: ReactNode; className?: string }) {
  return (
    <p className={`flex items-start gap-1.5 text-xs text-gray-500 ${className}`}>
      <Info className="mt-0.5 h-3.5 w-3.5 shrink-0 text-blue-500" aria-hidden />
      <span>{children}</span>
    </p>
  );
}
