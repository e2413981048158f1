// A tinted band for one role (prime contractor or subcontractor) with its label chip.
import type { ReactNode } from 'react';
import { applyTerminology } from '../../core/terminology';
import type { FlowTone } from './help_types';
import { TONES } from './tones';

export interface RoleLaneProps {
  label: string;
  note?: string;
  tone: FlowTone;
  children?: ReactNode;
}

export function RoleLane({ label, note, tone, children }: RoleLaneProps) {
  const t = TONES[tone];
  return (
    <section className={`rounded-lg border p-3 ${t.lane}`} aria-label={label}>
      <div className="mb-2 flex flex-wrap items-center gap-2">
        <span className={`rounded px-2 py-0.5 text-sm font-bold ${t.laneHeading}`}>{label}</span>
        {note && <span className="text-xs text-gray-700">{applyTerminology(note)}</span>}
      </div>
      {children}
    </section>
  );
}
