import { useEffect, useRef, type ReactNode } from 'react';

/** Scrolls itself smoothly into view once when mounted (an editor opening below a list). */
export function ScrollIntoView({ children, className = '' }: { children: ReactNode; className?: string }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
  }, []);
  return (
    <div ref={ref} className={`scroll-mt-4 ${className}`}>
      {children}
    </div>
  );
}
