// The colour sets of the step strips and role lanes.
import type { FlowTone } from './help_types';

export interface ToneClasses {
  badge: string;
  icon: string;
  border: string;
  highlight: string;
  lane: string;
  laneHeading: string;
}

export const TONES: Readonly<Record<FlowTone, ToneClasses>> = {
  green: {
    badge: 'bg-green-700 text-white',
    icon: 'text-green-700',
    border: 'border-green-200',
    highlight: 'ring-2 ring-green-500 bg-green-50',
    lane: 'border-green-200 bg-green-50/50',
    laneHeading: 'bg-green-700 text-white',
  },
  indigo: {
    badge: 'bg-indigo-600 text-white',
    icon: 'text-indigo-600',
    border: 'border-indigo-200',
    highlight: 'ring-2 ring-indigo-500 bg-indigo-50',
    lane: 'border-indigo-200 bg-indigo-50/50',
    laneHeading: 'bg-indigo-600 text-white',
  },
  amber: {
    badge: 'bg-amber-600 text-white',
    icon: 'text-amber-600',
    border: 'border-amber-200',
    highlight: 'ring-2 ring-amber-500 bg-amber-50',
    lane: 'border-amber-200 bg-amber-50/50',
    laneHeading: 'bg-amber-600 text-white',
  },
};
