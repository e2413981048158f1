// Slots of the prime-form preparation: parts that other work builds. Each
// answers null until it is connected; the view then leaves its place out.
import type { ComponentType } from 'react';
import type { ProjectRecord } from '../../data/records';
import { CompanyRequestWizard } from '../received/CompanyRequestWizard';
import { PrimeBasisSlot, PrimeChecklistSlot } from './PrimeFormPanels';

export interface PrimeFormWizardProps {
  project: ProjectRecord;
  /** The company below the own company whose documents are collected. */
  companyId: number;
  /** After an import: the view marks step 3 done and reloads. */
  onChanged: () => void;
}

export interface PrimeFormPanelProps {
  project: ProjectRecord;
  /** After a save: the view clears its plan and reloads. */
  onChanged: () => void;
}

/** Slot: the received-documents wizard of step 3. */
export const PrimeFormReceivedWizard: ComponentType<PrimeFormWizardProps> | null = CompanyRequestWizard;

/** Slot: the panel of the prime's checklist of required documents (step 1). */
export const PrimeFormChecklistPanel: ComponentType<PrimeFormPanelProps> | null = PrimeChecklistSlot;

/** Slot: the panel of the confirmed field bases (step 1). */
export const PrimeFormBasisPanel: ComponentType<PrimeFormPanelProps> | null = PrimeBasisSlot;
